/*
 * Keeps integer and string preferences in memory, backed by an SQLite file. `Open` checks that the
 * file belongs to this store, creates the table in an empty one and loads the rows; getters then
 * read `m_entries` only. Setters and deletions change entries in memory and mark them dirty, and
 * nothing reaches the file until `Save` writes the dirty ones in one transaction. `m_dirtyCount`
 * must match the number of dirty entries, because `Save` skips the file when it is 0.
 */
#include "engine/store/PreferenceStore.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <system_error>

namespace Engine {

namespace {

// Marks the file as ours in the SQLite header, so another program's database is told apart from
// a store before anything is written to it.
constexpr int kApplicationId = 0x564C4B50;  // "VLKP"
// `Open` refuses a store with any other number, lower or higher, so raising it also calls for a
// step that converts existing files.
constexpr int kSchemaVersion = 1;
// A second owner of the file waits this long before giving up (milliseconds).
constexpr int kBusyTimeoutMs = 500;

// The CHECK limits values to the two types an entry can hold; NULL, real numbers and blobs are
// rejected by SQLite itself.
constexpr const char* kCreateSchema =
    "CREATE TABLE preferences ("
    " key TEXT PRIMARY KEY NOT NULL,"
    " value NOT NULL CHECK (typeof(value) IN ('integer', 'text'))"
    ") WITHOUT ROWID;";

std::string Quoted(const std::filesystem::path& path) { return "\"" + path.string() + "\""; }

std::string OpenError(const std::filesystem::path& path, const std::string& cause) {
    return "cannot open the preference store " + Quoted(path) + ": " + cause;
}

}  // namespace

// Owns the connection and the two statements `Save` reuses. Copying is disabled because two owners
// would close the same handles twice.
struct PreferenceStore::Database {
    sqlite3* db = nullptr;
    sqlite3_stmt* upsert = nullptr;
    sqlite3_stmt* remove = nullptr;

    Database() = default;
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;
    ~Database() {
        // Statements go first: `sqlite3_close` refuses to close a connection that still has some.
        // Finalizing null does nothing, so this also works after an `Open` that failed early.
        sqlite3_finalize(upsert);
        sqlite3_finalize(remove);
        sqlite3_close(db);  // checkpoints the log into the main file when it can
    }

    std::string Message() const { return sqlite3_errmsg(db); }
    // The low byte is the primary code, which lets `Cause` match whole families: 517 (busy,
    // snapshot) & 0xff is 5, SQLITE_BUSY.
    int Code() const { return sqlite3_extended_errcode(db) & 0xff; }
    bool Exec(const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

    // The first column of the first row of `sql` as an integer; false on an error.
    bool QueryInt(const char* sql, long long& out) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) return false;
        const int rc = sqlite3_step(stmt);
        // `out` changes only when a row arrives; a query without rows returns false as well.
        if (rc == SQLITE_ROW) out = sqlite3_column_int64(stmt, 0);
        sqlite3_finalize(stmt);
        return rc == SQLITE_ROW;
    }

    // Why the last call failed, in the words a player or a developer can act on.
    std::string Cause() const {
        switch (Code()) {
            case SQLITE_NOTADB: return "the file is not a preference store (not an SQLite database)";
            case SQLITE_CORRUPT: return "the file is damaged (" + Message() + ")";
            case SQLITE_BUSY:
            case SQLITE_LOCKED: return "the store is in use by another process";
            default: return Message();
        }
    }
};

Result<std::filesystem::path> PreferenceStore::DefaultPath() {
    std::filesystem::path base;
    // A relative XDG_DATA_HOME is ignored and HOME is tried next. HOME=/home/player gives
    // /home/player/.local/share/velkor/preferences.sqlite.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/') {
        base = xdg;
    } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
        base = std::filesystem::path(home) / ".local" / "share";
    } else {
        return Result<std::filesystem::path>::Failure(
            "cannot find the user's data folder for the preference store: neither XDG_DATA_HOME nor HOME is set");
    }
    return Result<std::filesystem::path>::Success(base / "velkor" / "preferences.sqlite");
}

Result<PreferenceStore> PreferenceStore::OpenDefault() {
    auto path = DefaultPath();
    if (!path) return Result<PreferenceStore>::Failure(path.Error());
    return Open(*path);
}

Result<PreferenceStore> PreferenceStore::Open(const std::filesystem::path& path) {
    using R = Result<PreferenceStore>;
    std::error_code ec;
    // With an error code passed, a path that does not exist yet gives false here and does not
    // throw.
    if (std::filesystem::is_directory(path, ec)) return R::Failure(OpenError(path, "it is a folder"));
    // A bare file name has no parent, and creating an empty path would fail.
    if (path.has_parent_path()) {
        std::filesystem::create_directories(path.parent_path(), ec);
        if (ec) return R::Failure(OpenError(path, "cannot create its folder (" + ec.message() + ")"));
    }

    auto database = std::make_unique<Database>();
    Database& d = *database;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_EXRESCODE;
    // SQLite usually hands back a handle even when opening fails. It carries the message, and the
    // `Database` destructor closes it; null means it could not be allocated.
    if (sqlite3_open_v2(path.c_str(), &d.db, flags, nullptr) != SQLITE_OK) {
        return R::Failure(OpenError(path, d.db != nullptr ? d.Message() : "out of memory"));
    }
    // SQLite falls back to reading when it may not write; a store that cannot save is no store.
    if (sqlite3_db_readonly(d.db, "main") == 1) return R::Failure(OpenError(path, "the file is read-only"));
    sqlite3_busy_timeout(d.db, kBusyTimeoutMs);
    // Exclusive locking keeps the file ours while open (our cache of it would go stale under a
    // second writer) and keeps the log's index in memory rather than in a shared file.
    if (!d.Exec("PRAGMA locking_mode=EXCLUSIVE")) return R::Failure(OpenError(path, d.Cause()));

    // Look before writing anything: a file that is not ours must be left exactly as it was.
    long long tables = 0;
    long long applicationId = 0;
    long long version = 0;
    // Opening does not read the file yet. This first query does, so a file that is not a database
    // is found here. The count covers indexes, views and triggers too, not just tables.
    if (!d.QueryInt("SELECT count(*) FROM sqlite_schema", tables) ||
        !d.QueryInt("PRAGMA application_id", applicationId) || !d.QueryInt("PRAGMA user_version", version)) {
        return R::Failure(OpenError(path, d.Cause()));
    }
    // A database with nothing in it is a new store, or one killed while it was being created.
    const bool fresh = tables == 0 && applicationId == 0 && version == 0;
    // One nonzero value is enough to leave the fresh path: a file with a table but application id
    // 0 is treated as another program's.
    if (!fresh) {
        if (applicationId != kApplicationId) {
            return R::Failure(OpenError(path, "the file is another program's database, not a preference store"));
        }
        if (version > kSchemaVersion) {
            return R::Failure(OpenError(path, "the store was written by a newer version (schema " +
                                                  std::to_string(version) + ", this build reads " +
                                                  std::to_string(kSchemaVersion) + ")"));
        }
        // Newer versions were handled above, so this catches lower ones, such as 0 or a negative
        // number.
        if (version != kSchemaVersion) {
            return R::Failure(OpenError(path, "unknown schema version " + std::to_string(version)));
        }
        long long ours = 0;
        if (!d.QueryInt("SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name = 'preferences'", ours)) {
            return R::Failure(OpenError(path, d.Cause()));
        }
        if (ours != 1) return R::Failure(OpenError(path, "the file has no preferences table"));
    }

    // WAL with full sync: a commit is durable once Save() returns, and a kill mid-commit leaves
    // the log's unfinished frames behind, which the next open ignores.
    sqlite3_stmt* mode = nullptr;
    std::string journal;
    if (sqlite3_prepare_v2(d.db, "PRAGMA journal_mode=WAL", -1, &mode, nullptr) == SQLITE_OK &&
        sqlite3_step(mode) == SQLITE_ROW) {
        // Copied now, because the text belongs to the statement and ends with it.
        journal = reinterpret_cast<const char*>(sqlite3_column_text(mode, 0));
    }
    sqlite3_finalize(mode);
    if (journal != "wal") return R::Failure(OpenError(path, "cannot switch to write-ahead logging (" + d.Cause() + ")"));
    if (!d.Exec("PRAGMA synchronous=FULL")) return R::Failure(OpenError(path, d.Cause()));

    if (fresh) {
        // Table, application id and version are committed together. If the process is killed
        // before COMMIT, none of them remain and the next open sees a fresh store again.
        const std::string create = std::string("BEGIN IMMEDIATE;") + kCreateSchema +
                                   "PRAGMA application_id=" + std::to_string(kApplicationId) +
                                   ";PRAGMA user_version=" + std::to_string(kSchemaVersion) + ";COMMIT;";
        if (!d.Exec(create.c_str())) {
            // Taken before ROLLBACK, which would replace the connection's last error.
            const std::string cause = d.Cause();
            d.Exec("ROLLBACK");
            return R::Failure(OpenError(path, cause));
        }
    }

    // One statement serves new and existing keys. Preparing both here also proves that the table
    // has the expected columns before `Open` succeeds.
    if (sqlite3_prepare_v2(d.db,
                           "INSERT INTO preferences (key, value) VALUES (?1, ?2)"
                           " ON CONFLICT (key) DO UPDATE SET value = excluded.value",
                           -1, &d.upsert, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(d.db, "DELETE FROM preferences WHERE key = ?1", -1, &d.remove, nullptr) != SQLITE_OK) {
        return R::Failure(OpenError(path, d.Cause()));
    }

    // Everything is read now, so that damage shows at open and reads never touch the disk.
    PreferenceStore store(path, std::move(database));
    // `d` is still valid: moving the `unique_ptr` into `store` did not move the `Database` it
    // points to.
    sqlite3_stmt* rows = nullptr;
    if (sqlite3_prepare_v2(d.db, "SELECT key, value FROM preferences", -1, &rows, nullptr) != SQLITE_OK) {
        return R::Failure(OpenError(path, d.Cause()));
    }
    int rc = SQLITE_OK;
    std::string bad;
    while ((rc = sqlite3_step(rows)) == SQLITE_ROW) {
        // The explicit byte count keeps text with embedded zero bytes whole.
        std::string key(reinterpret_cast<const char*>(sqlite3_column_text(rows, 0)),
                        static_cast<std::size_t>(sqlite3_column_bytes(rows, 0)));
        Entry entry;
        // Tells `Remove` that deleting this key later needs a DELETE in the file.
        entry.inFile = true;
        if (sqlite3_column_type(rows, 1) == SQLITE_INTEGER) {
            const sqlite3_int64 v = sqlite3_column_int64(rows, 1);
            // A value such as 2147483648 fails the open; the cast below would silently change it.
            if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) {
                bad = "key \"" + key + "\" holds " + std::to_string(v) + ", beyond a 32-bit integer";
                break;
            }
            entry.value = static_cast<int>(v);
        } else if (sqlite3_column_type(rows, 1) == SQLITE_TEXT) {
            entry.value = std::string(reinterpret_cast<const char*>(sqlite3_column_text(rows, 1)),
                                      static_cast<std::size_t>(sqlite3_column_bytes(rows, 1)));
        } else {
            bad = "key \"" + key + "\" holds neither an integer nor a string";
            break;
        }
        store.m_entries.emplace(std::move(key), std::move(entry));
    }
    sqlite3_finalize(rows);
    // Checked before `rc`, because breaking out of the loop leaves `rc` at SQLITE_ROW and SQLite
    // has no error to report.
    if (!bad.empty()) return R::Failure(OpenError(path, bad));
    if (rc != SQLITE_DONE) return R::Failure(OpenError(path, store.m_database->Cause()));
    return R::Success(std::move(store));
}

PreferenceStore::PreferenceStore(std::filesystem::path path, std::unique_ptr<Database> database)
    : m_path(std::move(path)), m_database(std::move(database)) {}

// Defaulted here, where `Database` is complete, since destroying a `unique_ptr` needs the full
// type.
PreferenceStore::PreferenceStore(PreferenceStore&& other) noexcept = default;
PreferenceStore& PreferenceStore::operator=(PreferenceStore&& other) noexcept = default;
PreferenceStore::~PreferenceStore() = default;

// An entry deleted but not yet saved stays in the map with `present` false. Readers go through
// here so that it looks missing to them.
const PreferenceStore::Entry* PreferenceStore::Find(std::string_view key) const {
    auto it = m_entries.find(key);
    return it != m_entries.end() && it->second.present ? &it->second : nullptr;
}

// There is no conversion between types: after `SetInt("volume", 5)`, `GetString("volume", "x")`
// returns "x", and `GetInt` likewise ignores text.
std::string PreferenceStore::GetString(std::string_view key, std::string_view defaultValue) const {
    const Entry* entry = Find(key);
    const std::string* value = entry != nullptr ? std::get_if<std::string>(&entry->value) : nullptr;
    return value != nullptr ? *value : std::string(defaultValue);
}

int PreferenceStore::GetInt(std::string_view key, int defaultValue) const {
    const Entry* entry = Find(key);
    const int* value = entry != nullptr ? std::get_if<int>(&entry->value) : nullptr;
    return value != nullptr ? *value : defaultValue;
}

bool PreferenceStore::HasKey(std::string_view key) const { return Find(key) != nullptr; }

// False for a missing key as well as for a string.
bool PreferenceStore::HoldsInt(std::string_view key) const {
    const Entry* entry = Find(key);
    return entry != nullptr && std::holds_alternative<int>(entry->value);
}

// Finds or creates the entry and marks it present and dirty; the caller then stores the value. It
// also revives a key whose deletion is still unsaved.
PreferenceStore::Entry& PreferenceStore::Change(std::string_view key) {
    auto it = m_entries.find(key);
    if (it == m_entries.end()) it = m_entries.emplace(std::string(key), Entry{}).first;
    Entry& entry = it->second;
    entry.present = true;
    // Counted once per entry, so setting the same key twice before a save adds 1, not 2.
    if (!entry.dirty) {
        entry.dirty = true;
        ++m_dirtyCount;
    }
    return entry;
}

void PreferenceStore::SetString(std::string_view key, std::string_view value) {
    Entry& entry = Change(key);
    if (auto* text = std::get_if<std::string>(&entry.value)) {
        text->assign(value);  // reuses the old buffer
    } else {
        entry.value = std::string(value);
    }
}

void PreferenceStore::SetInt(std::string_view key, int value) { Change(key).value = value; }

// An entry unknown to the file is erased at once; one that is in the file stays, marked absent,
// until `Save` has deleted its row. A saved key that is deleted and then set to 7 is still one
// dirty entry, and `Save` writes 7.
void PreferenceStore::Remove(Entries::iterator it) {
    Entry& entry = it->second;
    if (!entry.present) return;
    if (!entry.inFile) {  // never saved: forgetting it is the whole change
        if (entry.dirty) --m_dirtyCount;
        m_entries.erase(it);
        return;
    }
    entry.present = false;
    if (!entry.dirty) {
        entry.dirty = true;
        ++m_dirtyCount;
    }
}

void PreferenceStore::DeleteKey(std::string_view key) {
    if (auto it = m_entries.find(key); it != m_entries.end()) Remove(it);
}

void PreferenceStore::DeleteAll() {
    // `Remove` may erase the element, so the iterator steps on before the call.
    for (auto it = m_entries.begin(); it != m_entries.end();) Remove(it++);
}

// The dirty entries are saved together or not at all. After a failure they stay dirty, so a later
// call tries them again. With nothing dirty the file is left alone, but `OnSaved` is still raised
// with an empty report.
PreferenceSave PreferenceStore::Save() {
    PreferenceSave report;
    if (m_dirtyCount != 0) {
        // These pointers lead into `m_entries`, so nothing may be erased from it until the flags
        // have been updated below.
        std::vector<Entries::value_type*> changed;
        changed.reserve(m_dirtyCount);
        for (auto& item : m_entries)
            if (item.second.dirty) changed.push_back(&item);
        // Sorting makes the order of the writes and of the reported keys independent of the map's
        // own order.
        std::sort(changed.begin(), changed.end(), [](const auto* a, const auto* b) { return a->first < b->first; });

        Database& d = *m_database;
        // IMMEDIATE takes the write lock now, so a conflict shows before any row is touched.
        bool ok = d.Exec("BEGIN IMMEDIATE");
        for (std::size_t i = 0; ok && i < changed.size(); ++i) {
            const std::string& key = changed[i]->first;
            const Entry& entry = changed[i]->second;
            sqlite3_stmt* stmt = entry.present ? d.upsert : d.remove;
            // SQLITE_STATIC means SQLite keeps the pointer without copying. The key and text live
            // in `m_entries`, which does not change before the bindings are cleared.
            ok = sqlite3_bind_text64(stmt, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8) == SQLITE_OK;
            if (ok && entry.present) {
                if (const int* number = std::get_if<int>(&entry.value)) {
                    ok = sqlite3_bind_int(stmt, 2, *number) == SQLITE_OK;
                } else {
                    const std::string& text = std::get<std::string>(entry.value);
                    ok = sqlite3_bind_text64(stmt, 2, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8) == SQLITE_OK;
                }
            }
            ok = ok && sqlite3_step(stmt) == SQLITE_DONE;
            // Runs after a failed step too: the statement must be reset before its next use, and
            // clearing drops the pointers into the entries.
            sqlite3_reset(stmt);
            sqlite3_clear_bindings(stmt);
        }
        ok = ok && d.Exec("COMMIT");
        if (!ok) {
            // The cause is read before ROLLBACK can overwrite it.
            report.error = "cannot save the preference store " + Quoted(m_path) + ": " + d.Cause();
            // Autocommit is back on when BEGIN failed or SQLite already rolled back by itself;
            // there is then no transaction to end.
            if (sqlite3_get_autocommit(d.db) == 0) d.Exec("ROLLBACK");
            OnSaveFailed.Raise(report);
            return report;
        }

        // Flags change only after COMMIT has succeeded, so memory never claims a row the file
        // lacks.
        for (auto* item : changed) {
            Entry& entry = item->second;
            (entry.present ? report.written : report.deleted).push_back(item->first);
            entry.dirty = false;
            entry.inFile = entry.present;
        }
        // A separate pass, because the loop above still reads these entries and copies their keys
        // into the report.
        for (auto* item : changed)
            if (!item->second.present) m_entries.erase(item->first);
        m_dirtyCount = 0;
    }
    // Raised once flags and count are settled, so a key changed by a listener is marked for the
    // next save.
    OnSaved.Raise(report);
    return report;
}

}  // namespace Engine
