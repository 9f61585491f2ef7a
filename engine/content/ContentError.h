#pragma once
/// Errors in content and in saved records: where (file, JSON pointer or text position) and what was
/// expected, as in
///     content/levels/yard.json#/objects/3/components/1/_spawnPoints/0: expected a reference to an object, got a number

#include <string>
#include <vector>

namespace Engine {

struct ContentError {
    /// The file as the content folder names it ("content/levels/yard.json"), or the name given to a
    /// record ("PlayerInventory").
    std::string file;
    /// JSON pointer to the offending value ("/objects/3"); empty for the document as a whole.
    std::string pointer;
    /// For text that is not JSON: where it stops being JSON, from 1 (0: not given).
    int line = 0;
    int column = 0;
    std::string message;

    /// "<file>#<pointer>: <message>" or "<file>:<line>:<column>: <message>".
    std::string ToString() const;
    friend bool operator==(const ContentError&, const ContentError&) = default;
};

/// What a load or read reports: nothing when it succeeded.
struct LoadStatus {
    std::vector<ContentError> errors;

    bool Ok() const { return errors.empty(); }
    explicit operator bool() const { return Ok(); }
    /// Every error, one per line.
    std::string Message() const;
};

}  // namespace Engine
