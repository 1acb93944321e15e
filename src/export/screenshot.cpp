#include "export/screenshot.h"

#include <cstdio>
#include <filesystem>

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

bool write_screenshot(const gfx::Screen& screen, std::uint64_t tick,
                      const std::optional<ShotSize>& enlarged, const std::string& dir,
                      std::string* report) {
  namespace fs = std::filesystem;
  std::optional<ShotSize> scale;
  if (enlarged) {
    scale = shot_scale(*enlarged);
    if (!scale) {
      *report = "cannot write a screenshot of " + size_text(*enlarged) +
                ": not a whole multiple of 320x200";
      return false;
    }
  }
  const fs::path folder(dir);
  const ShotNames names = free_shot_names(
      tick, enlarged, [&](const std::string& name) { return fs::exists(folder / name); });
  if (!write_png((folder / names.picture).string(), screen, 1, 1, true, report)) {
    return false;
  }
  std::string written = "wrote " + names.picture;
  if (scale) {
    if (!write_png((folder / names.enlarged).string(), screen, scale->first, scale->second, false,
                   report)) {
      return false;
    }
    written += " and " + names.enlarged;
  }
  *report = written;
  return true;
}

}  // namespace vortex::exporting
