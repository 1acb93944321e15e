#include "export/screenshot.h"

#include <cstdio>
#include <filesystem>

#include "export/output_file.h"
#include "export/png_writer.h"

namespace vortex::exporting {
namespace {

std::string size_text(ShotSize size) {
  return std::to_string(size.first) + "x" + std::to_string(size.second);
}

}  // namespace

std::string shot_name(std::uint64_t tick, int suffix) {
  char stem[48];
  std::snprintf(stem, sizeof stem, "vortex-tick-%06llu", static_cast<unsigned long long>(tick));
  std::string name = stem;
  if (suffix > 0) name += "-" + std::to_string(suffix);
  return name + ".png";
}

std::string free_shot_name(std::uint64_t tick,
                           const std::function<bool(const std::string&)>& exists) {
  for (int suffix = 0;; ++suffix) {
    std::string name = shot_name(tick, suffix);
    if (!exists(name)) return name;
  }
}

std::optional<ShotSize> shot_scale(ShotSize size) {
  const auto [width, height] = size;
  // The lower bound also turns away zero and negative sizes, which the remainder test would let
  // through, as 0 % 320 is 0.
  if (width < gfx::kScreenWidth || height < gfx::kScreenHeight) return std::nullopt;
  if (width % gfx::kScreenWidth != 0 || height % gfx::kScreenHeight != 0) return std::nullopt;
  // The two factors are independent: 1600x1200 gives 5 across and 6 down, while 640x480 was
  // refused above because 480 % 200 is 80.
  return ShotSize{width / gfx::kScreenWidth, height / gfx::kScreenHeight};
}

bool shot_records_pixel_shape(ShotSize scale) {
  return scale.first == scale.second;
}

std::optional<std::string> shot_size_problem(ShotSize size) {
  const std::optional<ShotSize> scale = shot_scale(size);
  if (!scale) return "is not a whole multiple of 320x200 (such as 320x200 or 1600x1200)";
  if (scale->first > kMaxPngScale || scale->second > kMaxPngScale) {
    return "is more than " + std::to_string(kMaxPngScale) + " times 320x200 across or down";
  }
  return std::nullopt;
}

bool write_screenshot(const gfx::Screen& screen, std::uint64_t tick, ShotSize size,
                      const std::string& dir, std::string* report, std::string* picture) {
  namespace fs = std::filesystem;
  if (const std::optional<std::string> problem = shot_size_problem(size)) {
    *report = "cannot write a screenshot of " + size_text(size) + ": it " + *problem;
    return false;
  }
  const ShotSize scale = *shot_scale(size);
  const fs::path folder(dir);
  for (int attempt = 0; attempt < 100; ++attempt) {
    // Free means nothing there at all, not even a link: none is followed, whoever made it. A
    // name that cannot be looked up (a directory on the way that is a loop of links) looks
    // free, and the writer then says why it cannot be written, in one line.
    const std::string name = free_shot_name(tick, [&](const std::string& candidate) {
      return name_is_taken((folder / candidate).string());
    });
    // Written only where still free: another program may take the name between the look and
    // the write.
    OutputFile file;
    if (!file.open((folder / name).string(), report, OutputFile::Existing::keep)) {
      if (file.name_taken()) continue;
      return false;
    }
    if (!write_png(file, screen, scale.first, scale.second, shot_records_pixel_shape(scale),
                   report)) {
      if (file.name_taken()) continue;
      return false;
    }
    if (picture != nullptr) *picture = (folder / name).string();
    // Named as the caller named the directory; the working directory's files by name alone.
    *report = "wrote " + (dir == "." ? name : (folder / name).string());
    return true;
  }
  return false;
}

}  // namespace vortex::exporting
