#pragma once
/// The base of data assets: content files of their own ("$type": "Stats"), loaded once per world
/// and shared, referenced from anywhere by asset path. Being an `Object`, an asset is held by `Ref`.

#include <memory>
#include <string>

#include "engine/core/Object.h"

namespace Engine {

class DataAsset : public Object {
public:
    DataAsset() = default;
    DataAsset(const DataAsset&) = default;
    DataAsset& operator=(const DataAsset&) = default;
    ~DataAsset() override = default;

    /// The path it was loaded from, relative to the content folder ("stats/player.json"); a copy
    /// keeps the path of its source; empty for an asset made in code.
    const std::string& AssetPath() const { return m_assetPath; }
    /// True for a copy made with `CopyAsset`.
    bool IsCopy() const { return m_isCopy; }
    /// The registered class name ("Stats").
    std::string TypeName() const;

    /// Runs after content has set the fields (when loaded and when validated): it may correct
    /// them; throwing reports a content error.
    virtual void OnValidate() {}

private:
    friend class ContentLibrary;
    template <class T>
    friend std::unique_ptr<T> CopyAsset(const T& asset);

    std::string m_assetPath;
    bool m_isCopy = false;
};

}  // namespace Engine
