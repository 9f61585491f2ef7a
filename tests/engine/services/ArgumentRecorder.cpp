// Stands in for the system's URL opener in tests: writes the number of its arguments and each
// argument on its own line to the file named by VELKOR_ARGUMENT_FILE.
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    const char* path = std::getenv("VELKOR_ARGUMENT_FILE");
    if (!path) return 2;
    std::FILE* out = std::fopen(path, "w");
    if (!out) return 3;
    std::fprintf(out, "%d\n", argc - 1);
    for (int i = 1; i < argc; ++i) std::fprintf(out, "%s\n", argv[i]);
    std::fclose(out);
    return 0;
}
