#pragma once
// Shared by the libFuzzer targets and by the replay test that runs their
// corpora and regression inputs in every build.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace engine {
class TestApp;
}

// A failed check is a crash for libFuzzer, and a failed test for CTest.
#define FUZZ_CHECK(cond, what)                                                               \
  do {                                                                                       \
    if (!(cond)) {                                                                           \
      std::fprintf(stderr, "fuzz check failed: %s: %s\n", #cond, std::string(what).c_str()); \
      std::abort();                                                                          \
    }                                                                                        \
  } while (0)

namespace fuzz {

// One quiet headless app for the whole process, its data folder in memory
// where the machine has one (the stores write with fsync).
engine::TestApp& App();
std::filesystem::path DataDir();
void WriteFile(const std::filesystem::path& file, const std::string& text);
void RemoveAll(const std::filesystem::path& dir);
// Equal bit for bit; NaNs of one sign count as equal (the text form keeps no payload).
bool SameFloat(float a, float b);

// The targets, each returning 0.
int FuzzCatalogue(const uint8_t* data, size_t size);
int FuzzPreferences(const uint8_t* data, size_t size);
int FuzzSettings(const uint8_t* data, size_t size);
int FuzzScript(const uint8_t* data, size_t size);
int FuzzLayout(const uint8_t* data, size_t size);
int FuzzFamily(const uint8_t* data, size_t size);
int FuzzStatistics(const uint8_t* data, size_t size);
int FuzzMo(const uint8_t* data, size_t size);

}  // namespace fuzz

#ifdef BIMSY_LIBFUZZER
#define BIMSY_FUZZ_TARGET(fn) \
  extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return fn(data, size); }
#else
#define BIMSY_FUZZ_TARGET(fn)
#endif
