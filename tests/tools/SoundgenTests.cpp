/*
 * Ties the sound recipes to the WAV files in the content folder and checks that the looped sound
 * has no audible seam. A changed recipe fails until the files are generated again, and a file
 * without a recipe fails too.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tools/soundgen/Recipes.h"

namespace {

// A file that cannot be opened reads as an empty string, which the caller reports as missing.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(Soundgen, TheRecipesReproduceTheCommittedSoundsByteForByte) {
    const std::filesystem::path dir = std::filesystem::path(VELKOR_SOURCE_DIR) / "content" / "sounds";
    int files = 0;
    for (const SoundGen::Sound& sound : SoundGen::AllSounds()) {
        SCOPED_TRACE(sound.name);
        const std::string committed = ReadFile(dir / (sound.name + ".wav"));
        ASSERT_FALSE(committed.empty()) << "content/sounds/" << sound.name << ".wav is missing";
        // Compared inside EXPECT_TRUE, so a mismatch does not print both files' bytes.
        EXPECT_TRUE(committed == SoundGen::EncodeWav(sound.samples)) << "run scripts/sounds and commit the result";
        ++files;
    }
    // Nothing in the folder that the recipes do not make.
    for (const auto& entry : std::filesystem::directory_iterator(dir)) files -= entry.path().extension() == ".wav";
    EXPECT_EQ(files, 0);
}

TEST(Soundgen, TheWallRunLoopJoinsWithoutAClick) {
    for (const SoundGen::Sound& sound : SoundGen::AllSounds()) {
        if (sound.name != "WallRun") continue;
        const auto& s = sound.samples;
        ASSERT_GT(s.size(), 2u);
        // The jump heard when the loop wraps from its last sample to its first.
        const float step = std::fabs(s.front() - s.back());
        float largest = 0.0f;  // the largest step between neighbours inside the loop
        for (std::size_t i = 1; i < s.size(); ++i) largest = std::max(largest, std::fabs(s[i] - s[i - 1]));
        EXPECT_LE(step, largest);
        EXPECT_GT(std::fabs(s.front()), 0.0f);  // not faded in: the loop has no ends
    }
}

}  // namespace
