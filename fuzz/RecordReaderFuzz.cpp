// Feeds any text to the record reader. Beyond not crashing: a record that reads must write text
// that reads back to the same text.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "FuzzTypes.h"
#include "engine/content/ContentLibrary.h"
#include "engine/content/RecordSerializer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Engine::World world;
    Engine::ContentLibrary& library = world.Module<Engine::ContentLibrary>();
    library.SetRoot(VELKOR_FUZZ_ROOT);
    FuzzTypes::Record record;
    if (!Engine::ReadRecord(text, record, {"fuzz", &library})) return 0;
    const std::string written = Engine::WriteRecord(record);
    FuzzTypes::Record again;
    const Engine::LoadStatus status = Engine::ReadRecord(written, again, {"fuzz", &library});
    if (!status || Engine::WriteRecord(again) != written) {
        std::fprintf(stderr, "a record read from\n%.*s\nwrote\n%s\nwhich does not read back the same: %s\n",
                     static_cast<int>(size), text.data(), written.c_str(), status.Message().c_str());
        std::abort();
    }
    return 0;
}
