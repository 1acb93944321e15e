// Fuzz target: the command-line parser on an argv made of the input's NUL-separated parts.
// The parser must never throw or crash; it returns either options within their documented
// ranges, or status 0 with the usage or version, or status 2 with one line naming the
// problem. It creates nothing: it runs in an empty scratch directory that must stay empty.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/option_values.h"
#include "app/options.h"

namespace {

constexpr std::size_t kMaxArguments = 24;

[[noreturn]] void fail(const char* what, const vortex::app::ParseResult& result) {
  std::fprintf(stderr, "MISMATCH: %s\n  status=%d message=[%s]\n", what,
               result.exit_status.value_or(-1), result.message.c_str());
  std::abort();
}

void require(bool holds, const char* what, const vortex::app::ParseResult& result) {
  if (!holds) fail(what, result);
}

bool starts_with(const std::string& text, const std::string& prefix) {
  return text.rfind(prefix, 0) == 0;
}

void check_stop(const vortex::app::ParseResult& result) {
  const std::string& message = result.message;
  if (*result.exit_status == 0) {
    require(message == "vortex 1.0.0\n" || message.find("Usage") != std::string::npos,
            "status 0 without the usage or the version", result);
    return;
  }
  require(*result.exit_status == 2, "a status other than 0 or 2", result);
  require(starts_with(message, "vortex: "), "a problem not starting with 'vortex: '", result);
  require(message.find_first_of("\r\n") == std::string::npos, "a problem of several lines", result);
  require(message.size() > std::string("vortex: ").size(), "a problem without words", result);
}

void check_options(const vortex::app::ParseResult& result) {
  const vortex::app::Options& o = result.options;
  require(o.window.scale >= 1 && o.window.scale <= vortex::app::kMaxScale, "scale out of range",
          result);
  require(!o.start_at || (o.start_at->scene >= 0 && o.start_at->scene <= 8 &&
                          o.start_at->tick < vortex::demo::kRunTicks),
          "start out of range", result);
  if (o.shot_size) {
    const auto [w, h] = *o.shot_size;
    require(w >= 1 && h >= 1 && w <= vortex::app::kMaxShotSide && h <= vortex::app::kMaxShotSide,
            "shot size out of range", result);
  }
  for (const vortex::app::PngSnapshot& shot : o.png_at) {
    require(!shot.file.empty(), "a picture without a file name", result);
  }
  require(result.message.empty(), "options with a message", result);
}

}  // namespace

// The scratch directory, removed at exit when it is still empty. Corpus and artefact paths
// given to the fuzzer must therefore be absolute.
namespace {
char scratch[] = "/tmp/vortex_fuzz_options_XXXXXX";
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (::mkdtemp(scratch) == nullptr || ::chdir(scratch) != 0) std::abort();
  std::atexit([] { ::rmdir(scratch); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> parts{"vortex"};
  std::string part;
  for (std::size_t i = 0; i < size && parts.size() < kMaxArguments; ++i) {
    if (data[i] == 0) {
      parts.push_back(part);
      part.clear();
    } else {
      part += static_cast<char>(data[i]);
    }
  }
  if (!part.empty() && parts.size() < kMaxArguments) parts.push_back(part);
  std::vector<const char*> argv;
  for (const std::string& p : parts) argv.push_back(p.c_str());
  argv.push_back(nullptr);

  vortex::app::ParseResult result;
  try {
    result = vortex::app::parse_options(static_cast<int>(parts.size()), argv.data());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "MISMATCH: parse_options threw: %s\n", e.what());
    std::abort();
  } catch (...) {
    std::fprintf(stderr, "MISMATCH: parse_options threw something\n");
    std::abort();
  }
  if (result.exit_status) {
    check_stop(result);
  } else {
    check_options(result);
  }
  if (!std::filesystem::is_empty(".")) {
    std::fprintf(stderr, "MISMATCH: the parser created a file\n");
    std::abort();
  }
  return 0;
}
