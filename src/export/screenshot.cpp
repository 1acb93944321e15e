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

ShotNames shot_names(std::uint64_t tick, int suffix, const std::optional<ShotSize>& enlarged) {
  char stem[48];
  std::snprintf(stem, sizeof stem, "vortex-tick-%06llu", static_cast<unsigned long long>(tick));
  std::string base = stem;
  if (suffix > 0) base += "-" + std::to_string(suffix);
  ShotNames names{base + ".png", ""};
  if (enlarged) names.enlarged = base + "-" + size_text(*enlarged) + ".png";
  return names;
}

ShotNames free_shot_names(std::uint64_t tick, const std::optional<ShotSize>& enlarged,
                          const std::function<bool(const std::string&)>& exists) {
  for (int suffix = 0;; ++suffix) {
    ShotNames names = shot_names(tick, suffix, enlarged);
    if (!exists(names.picture) && (names.enlarged.empty() || !exists(names.enlarged))) {
      return names;
    }
  }
}

std::optional<ShotSize> shot_scale(ShotSize size) {
  const auto [width, height] = size;
  if (width < gfx::kScreenWidth || height < gfx::kScreenHeight) return std::nullopt;
  if (width % gfx::kScreenWidth != 0 || height % gfx::kScreenHeight != 0) return std::nullopt;
  return ShotSize{width / gfx::kScreenWidth, height / gfx::kScreenHeight};
}

std::optional<std::string> shot_size_problem(ShotSize size) {
  const std::optional<ShotSize> scale = shot_scale(size);
  if (!scale) return "is not a whole multiple of 320x200 (such as 640x400 or 1600x1200)";
  if (scale->first > kMaxPngScale || scale->second > kMaxPngScale) {
    return "is more than " + std::to_string(kMaxPngScale) + " times 320x200 across or down";
  }
  return std::nullopt;
}

bool write_screenshot(const gfx::Screen& screen, std::uint64_t tick,
                      const std::optional<ShotSize>& enlarged, const std::string& dir,
                      std::string* report, std::string* picture, std::string* enlarged_path) {
  namespace fs = std::filesystem;
  std::optional<ShotSize> scale;
  if (enlarged) {
    if (const std::optional<std::string> problem = shot_size_problem(*enlarged)) {
      *report = "cannot write a screenshot of " + size_text(*enlarged) + ": it " + *problem;
      return false;
    }
    scale = shot_scale(*enlarged);
  }
  const fs::path folder(dir);
  // The first free names, written only where still free: another program may take one
  // between the look and the write.
  const auto write_new = [&](const std::string& name, int scale_x, int scale_y, bool phys_5_6,
                             bool* taken) {
    OutputFile file;
    if (!file.open((folder / name).string(), report, OutputFile::Existing::keep)) return false;
    const bool written = write_png(file, screen, scale_x, scale_y, phys_5_6, report);
    *taken = !written && file.name_taken();
    return written;
  };
  for (int attempt = 0; attempt < 100; ++attempt) {
    // A name that cannot be looked up (a loop of links) looks free: the writer then says why it
    // cannot be written, in one line.
    const ShotNames names = free_shot_names(tick, enlarged, [&](const std::string& name) {
      std::error_code unknown;
      return fs::exists(folder / name, unknown);
    });
    bool taken = false;
    if (!write_new(names.picture, 1, 1, true, &taken)) {
      if (taken) continue;
      return false;
    }
    // Named as the caller named the directory; the working directory's files by name alone.
    const auto shown = [&](const std::string& name) {
      return dir == "." ? name : (folder / name).string();
    };
    if (picture != nullptr) *picture = (folder / names.picture).string();
    std::string written = "wrote " + shown(names.picture);
    if (scale) {
      if (!write_new(names.enlarged, scale->first, scale->second, false, &taken)) return false;
      written += " and " + shown(names.enlarged);
      if (enlarged_path != nullptr) *enlarged_path = (folder / names.enlarged).string();
    }
    *report = written;
    return true;
  }
  return false;
}

}  // namespace vortex::exporting
