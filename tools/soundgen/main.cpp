// soundgen OUTDIR: writes the game's sounds as "<name>.wav" into OUTDIR (made if missing).

#include <filesystem>
#include <fstream>
#include <iostream>

#include "tools/soundgen/Recipes.h"

// Encodes the sounds one by one into OUTDIR and stops at the first failed write, leaving earlier
// files in place.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: soundgen OUTDIR\n";
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::error_code error;
    // With `error` passed this doesn't throw; a missing directory shows up below as a failed open.
    std::filesystem::create_directories(dir, error);
    for (const SoundGen::Sound& sound : SoundGen::AllSounds()) {
        const std::filesystem::path file = dir / (sound.name + ".wav");
        // Binary mode keeps Windows from expanding 0x0A sample bytes to CR LF.
        std::ofstream out(file, std::ios::binary);
        out << SoundGen::EncodeWav(sound.samples);
        if (!out) {
            std::cerr << "soundgen: cannot write " << file.string() << "\n";
            return 1;
        }
        std::cout << file.string() << "\n";
    }
    return 0;
}
