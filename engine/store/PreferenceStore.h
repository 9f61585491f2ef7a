#pragma once
/// The preference store: strings and integers by key, kept in one SQLite file.
///
/// Changes are buffered in memory and `Save()` writes them in one transaction, so a process killed
/// at any moment leaves the file holding either the last saved state or the new one, never a mix.
/// Reads always see the buffered changes. A key holds one kind of value at a time: setting an
/// integer over a string replaces it, and reading a key as the kind it does not hold gives the
/// default (as reading a missing key does).
///
/// One store owns its file while it is open: a second store (in this process or another) cannot
/// open the same file until the first is closed. Not thread-safe; use it from the main thread.
/// Keys and values may be any bytes, empty ones included.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "engine/events/Event.h"
#include "engine/store/Result.h"

namespace Engine {

/// What one `Save()` did. Keys are sorted; a key appears in at most one list.
struct PreferenceSave {
    std::vector<std::string> written;  ///< keys set since the previous save
    std::vector<std::string> deleted;  ///< keys removed since the previous save
    std::string error;                 ///< empty on success; else names the file and the cause

    bool Ok() const { return error.empty(); }
};

class PreferenceStore {
public:
    /// `$XDG_DATA_HOME/velkor/preferences.sqlite`, else `~/.local/share/velkor/preferences.sqlite`.
    /// Fails when neither `XDG_DATA_HOME` (absolute) nor `HOME` is set.
    static Result<std::filesystem::path> DefaultPath();

    /// Opens the store at `path`, creating it (and its folder) when missing. A file that is not a
    /// preference store (not SQLite, another program's database, a newer schema, damaged) is an
    /// error naming the file, and the file is left untouched.
    static Result<PreferenceStore> Open(const std::filesystem::path& path);

    /// Opens the store at `DefaultPath()`.
    static Result<PreferenceStore> OpenDefault();

    /// A moved-from store may only be destroyed or assigned to.
    PreferenceStore(PreferenceStore&& other) noexcept;
    PreferenceStore& operator=(PreferenceStore&& other) noexcept;
    PreferenceStore(const PreferenceStore&) = delete;
    PreferenceStore& operator=(const PreferenceStore&) = delete;
    /// Closes the file. Changes not saved are dropped.
    ~PreferenceStore();

    const std::filesystem::path& Path() const { return m_path; }

    /// The string under `key`, or `defaultValue` when the key is missing or holds an integer.
    std::string GetString(std::string_view key, std::string_view defaultValue = {}) const;
    /// The integer under `key`, or `defaultValue` when the key is missing or holds a string.
    int GetInt(std::string_view key, int defaultValue = 0) const;
    /// Whether `key` holds a value of either kind.
    bool HasKey(std::string_view key) const;
    /// Whether `key` holds an integer (false when it is missing or holds a string).
    bool HoldsInt(std::string_view key) const;

    void SetString(std::string_view key, std::string_view value);
    void SetInt(std::string_view key, int value);
    /// Removes `key`; nothing when it is missing.
    void DeleteKey(std::string_view key);
    /// Removes every key.
    void DeleteAll();

    /// Whether there are changes that `Save()` would write.
    bool HasUnsavedChanges() const { return m_dirtyCount != 0; }

    /// Writes every change since the previous save in one durable transaction. With no changes it
    /// writes nothing and succeeds. On failure the file keeps its previous state and the changes
    /// stay buffered, so a later `Save()` may retry them.
    PreferenceSave Save();

    /// Raised after every successful `Save()`, nothing-to-write ones included, once the store is in
    /// its saved state. Listeners may read, change and save the store.
    Event<const PreferenceSave&> OnSaved;
    /// Raised after a `Save()` that failed, with its report (`error` set); the changes stay buffered.
    Event<const PreferenceSave&> OnSaveFailed;

private:
    struct Database;
    using Value = std::variant<int, std::string>;
    struct Entry {
        Value value;
        bool present = true;  // false: deleted, kept until saved so the delete reaches the file
        bool dirty = false;   // changed since the last save
        bool inFile = false;  // the file holds this key
    };
    struct KeyHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view key) const noexcept { return std::hash<std::string_view>{}(key); }
    };

    PreferenceStore(std::filesystem::path path, std::unique_ptr<Database> database);
    using Entries = std::unordered_map<std::string, Entry, KeyHash, std::equal_to<>>;
    const Entry* Find(std::string_view key) const;
    Entry& Change(std::string_view key);  // the key's entry, present and marked changed
    void Remove(Entries::iterator it);

    std::filesystem::path m_path;
    std::unique_ptr<Database> m_database;
    Entries m_entries;
    std::size_t m_dirtyCount = 0;
};

}  // namespace Engine
