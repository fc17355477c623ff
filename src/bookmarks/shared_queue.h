// The shared queue's portable core: what the panel makes of the server's
// replies, and the bookkeeping of the entries it leases.
//
// The queue is a Redis stream read by a consumer group. An entry read by a
// member (one panel) stays pending under that member's name until it is
// acknowledged; entries idle longer than the lease may be claimed by another
// member. This file never talks to a server: the Win32 layer turns each
// reply of its client library into a Reply tree and hands it here, so every
// decision taken on outside input is in portable, fuzzed code.
//
// LeaseBook is the state of one panel's leases:
// - the buffer: entries this panel has read for itself and not handed out;
// - what each copy holds: the entry it got with its latest request;
// - the outbox: acknowledgements and dead letters not yet confirmed by the
//   server (they stay until confirmed, across disconnections: both are
//   idempotent, so sending one twice does no harm);
// - the renewal schedule: every third of the lease, the held and buffered
//   entries are claimed again, which resets their idle time on the server.
// Nothing is acknowledged that no copy asked past: an entry is acknowledged
// when the copy that held it asks again, or when it is dead-lettered.
#pragma once

#include "bookmarks/bookmark_table.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace vuv {

// A reply of the server as a plain tree (the shapes of RESP2).
struct Reply {
    enum class Kind { Nil, Integer, Text, Status, Error, Array };
    Kind kind = Kind::Nil;
    long long integer = 0;
    std::string text;  // Text, Status and Error
    std::vector<Reply> elements;

    static Reply nil() { return {}; }
    static Reply number(long long value) {
        Reply r;
        r.kind = Kind::Integer;
        r.integer = value;
        return r;
    }
    static Reply string(std::string value) {
        Reply r;
        r.kind = Kind::Text;
        r.text = std::move(value);
        return r;
    }
    static Reply status(std::string value) {
        Reply r = string(std::move(value));
        r.kind = Kind::Status;
        return r;
    }
    static Reply error(std::string value) {
        Reply r = string(std::move(value));
        r.kind = Kind::Error;
        return r;
    }
    static Reply array(std::vector<Reply> elements) {
        Reply r;
        r.kind = Kind::Array;
        r.elements = std::move(elements);
        return r;
    }
    [[nodiscard]] bool isString() const noexcept { return kind == Kind::Text || kind == Kind::Status; }
};

// A stream entry: its id, the address (UTF-8) and an optional name.
struct QueueEntry {
    std::string id;
    std::string url;
    std::string name;
    // Times it has been handed to a copy (the server's count, plus the local
    // hand-outs after a copy ended on it).
    std::uint32_t deliveries = 1;
};

// Longest address accepted from the queue; a longer one is unusable.
inline constexpr std::size_t kMaxQueueUrl = 8192;

// "<milliseconds>-<sequence>", both decimal.
[[nodiscard]] bool isStreamId(std::string_view id) noexcept;

// Entries read from the stream. An entry without a usable url is unusable:
// it is acknowledged and dead-lettered rather than handed out; an entry the
// server reports deleted (nil fields) is only acknowledged.
struct ReadEntries {
    bool ok = false;  // the reply had the expected shape (nil counts: nothing new)
    std::vector<QueueEntry> entries;
    std::vector<QueueEntry> unusable;  // id set; url/name as far as present
    std::vector<std::string> deleted;
};
// XREADGROUP ... STREAMS <key> <id>: nil, or [[key, [[id, [field, value, ...]], ...]]].
[[nodiscard]] ReadEntries readStreamEntries(const Reply& reply);
// XAUTOCLAIM: [cursor, [entries...], [deleted ids...]] (the third from 7.0 on).
struct AutoClaimed {
    ReadEntries read;
    std::string cursor = "0-0";  // "0-0": the scan went round
};
[[nodiscard]] AutoClaimed readAutoClaim(const Reply& reply);
// XCLAIM ... JUSTID: the ids now owned; anything else is skipped.
[[nodiscard]] std::vector<std::string> readIds(const Reply& reply);

// XPENDING <key> <group> [IDLE n] <start> <end> <count> [consumer].
struct PendingEntry {
    std::string id;
    std::string consumer;
    long long idleMs = 0;
    long long deliveries = 0;
};
[[nodiscard]] std::vector<PendingEntry> readPending(const Reply& reply);

// The figures of the page 集群 about the queue; -1 when not known.
struct QueueFigures {
    long long length = -1;       // entries in the stream
    long long undelivered = -1;  // not yet read by the group (its lag)
    long long pending = -1;      // read and not acknowledged
    long long dead = -1;         // entries in the dead-letter stream
};
// XINFO GROUPS <key>: a list of flat field/value lists; the named group's
// pending and lag. Unknown or malformed: left as they were.
void readGroupFigures(const Reply& reply, std::string_view group, QueueFigures& figures);
// A flat field/value list (HGETALL) as pairs; an odd last field is dropped,
// non-string fields skipped with their value.
[[nodiscard]] std::vector<std::pair<std::string, std::string>> readFieldList(const Reply& reply);

// One live panel of the group, as its roll-call hash has it.
struct PanelFigures {
    std::string member;
    long long running = 0, unresponsive = 0, exited = 0, held = 0, acked = 0, returned = 0;
    std::string time;  // as the panel wrote it
};
[[nodiscard]] PanelFigures readPanelFigures(std::string member, const Reply& hash);

// Where the server is: redis://[:password@]host[:port][/db] (also
// "redis://user:password@host", the user being ignored, and a bare
// host[:port]). Nothing for an address it cannot read.
struct ServerAddress {
    std::string host;
    int port = 6379;
    std::string password;
    int db = 0;
};
[[nodiscard]] std::optional<ServerAddress> parseServerAddress(std::string_view text);

// The dialog 共享队列… as kept in the settings file.
struct SharedQueueSettings {
    bool on = false;
    std::string server = "redis://127.0.0.1:6379";
    std::string queue = "vuv:bookmarks";
    std::string group = "vuv";
    std::string member;  // empty: the computer's name
    int leaseSeconds = 300;
    int maxDeliveries = 5;
};
// The keys every panel of a group shares besides the queue.
inline constexpr std::string_view kRecordsKey = "vuv:records";
inline constexpr std::string_view kPanelsKeyPrefix = "vuv:panels:";
inline constexpr long long kRecordsMaxLength = 1000000;
// Limits of the dialog's numbers: a lease of 1 s to a day, 1 to 1000 deliveries.
[[nodiscard]] int clampLeaseSeconds(long long seconds) noexcept;
[[nodiscard]] int clampMaxDeliveries(long long deliveries) noexcept;

// Settings of the lease bookkeeping.
struct LeaseSettings {
    std::int64_t leaseMs = 300000;
    std::uint32_t maxDeliveries = 5;
};

class LeaseBook {
public:
    explicit LeaseBook(LeaseSettings settings = {}) : settings_(settings) {}

    // --- Hand-out side ---

    // A copy asks: what it held is finished (acknowledged), and it gets the
    // buffer's first entry. Entries delivered too often on the way go to the
    // dead letters. Nothing when the buffer is empty (the copy then holds
    // nothing: its previous entry is acknowledged all the same), and nothing
    // for an asker without a process id.
    [[nodiscard]] std::optional<QueueEntry> take(const BookmarkHolder& copy);
    // A copy ended: the entry it held goes back to the front of the buffer,
    // to be handed to the next local copy. Returns that entry's id.
    std::optional<std::string> copyEnded(const BookmarkHolder& copy);
    [[nodiscard]] std::vector<BookmarkHolder> holders() const;
    [[nodiscard]] std::optional<std::string> heldBy(const BookmarkHolder& copy) const;

    // --- Server side ---

    // How many entries to read so the buffer holds about one per two listed
    // copies, at least two.
    [[nodiscard]] std::size_t wanted(std::size_t listedCopies) const;
    // Entries read for this panel join the buffer's end; those already
    // known (buffered, held, acknowledged or dead-lettered, not yet
    // confirmed) are skipped. Unusable ones are dead-lettered.
    void received(ReadEntries read);
    // The renewal is due: the ids to claim again (held and buffered).
    // Empty when not yet due (every third of the lease) or nothing to renew.
    [[nodiscard]] std::vector<std::string> renewalDue(std::int64_t nowMs) const;
    // The ids of a renewal (asked) and those of them still pending under
    // this member's name (from XPENDING): buffered ones asked and missing
    // were claimed by another member, and are dropped (held ones stay with
    // their copy). The renewal counts as done at nowMs. Returns the dropped.
    std::vector<std::string> renewed(const std::vector<std::string>& asked, const std::vector<std::string>& stillOurs,
                                     std::int64_t nowMs);
    // After a reconnection: renew at the next chance.
    void renewSoon() noexcept { lastRenewMs_.reset(); }

    // The outbox.
    [[nodiscard]] std::vector<std::string> acksToSend() const { return {acks_.begin(), acks_.end()}; }
    void acksSent(const std::vector<std::string>& ids);
    [[nodiscard]] const std::vector<QueueEntry>& deadToSend() const noexcept { return dead_; }
    void deadSent(const std::vector<std::string>& ids);

    // Figures for the roll-call and the page.
    [[nodiscard]] std::size_t buffered() const noexcept { return buffer_.size(); }
    [[nodiscard]] std::size_t held() const noexcept { return held_.size(); }
    [[nodiscard]] std::uint64_t acknowledged() const noexcept { return acknowledged_; }
    [[nodiscard]] std::uint64_t returned() const noexcept { return returned_; }
    [[nodiscard]] std::uint64_t deadLettered() const noexcept { return deadLettered_; }
    [[nodiscard]] const LeaseSettings& settings() const noexcept { return settings_; }

private:
    [[nodiscard]] bool known(const std::string& id) const;
    void toDead(QueueEntry entry);

    LeaseSettings settings_;
    std::deque<QueueEntry> buffer_;
    std::unordered_map<BookmarkHolder, QueueEntry, BookmarkHolderHash> held_;
    std::unordered_set<std::string> acks_;  // to acknowledge, until the server confirms
    std::vector<QueueEntry> dead_;          // to dead-letter and acknowledge
    std::optional<std::int64_t> lastRenewMs_;
    std::uint64_t acknowledged_ = 0;
    std::uint64_t returned_ = 0;
    std::uint64_t deadLettered_ = 0;
};

}  // namespace vuv
