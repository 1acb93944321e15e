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
                      std::string* report, std::string* picture) {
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
  // Named as the caller named the directory; the working directory's files by name alone.
  const auto shown = [&](const std::string& name) {
    return dir == "." ? name : (folder / name).string();
  };
  // A picture under the first free name, complete but not yet named: another program may take
  // the name between the look and the commit. *taken when something has.
  const auto start = [&](OutputFile& file, const std::string& name, int scale_x, int scale_y,
                         bool phys_5_6, bool* taken) {
    const bool started = file.open((folder / name).string(), report, OutputFile::Existing::keep) &&
                         complete_png(file, screen, scale_x, scale_y, phys_5_6, report);
    *taken = !started && file.name_taken();
    return started;
  };
  for (int attempt = 0; attempt < 100; ++attempt) {
    // Free means nothing there at all, not even a link: none is followed. A name that cannot
    // be looked up (a directory on the way that is a loop of links) looks free, and the
    // writer then says why it cannot be written, in one line.
    const ShotNames names = free_shot_names(tick, enlarged, [&](const std::string& name) {
      return name_is_taken((folder / name).string());
    });
    // The pair goes together: both complete before either takes its name, so that a failure
    // (a full disk) leaves neither.
    OutputFile small, large;
    bool taken = false;
    if (!start(small, names.picture, 1, 1, true, &taken)) {
      if (taken) continue;
      if (scale) *report += "; " + shown(names.enlarged) + " was not written either";
      return false;
    }
    if (scale && !start(large, names.enlarged, scale->first, scale->second, false, &taken)) {
      if (taken) continue;
      *report += "; " + shown(names.picture) + " was not written either";
      return false;
    }
    if (!small.commit(report)) {
      if (small.name_taken()) continue;
      if (scale) *report += "; " + shown(names.enlarged) + " was not written either";
      return false;
    }
    if (scale && !large.commit(report)) {
      const bool withdrawn = small.withdraw();
      if (withdrawn && large.name_taken()) continue;
      *report += withdrawn ? "; " + shown(names.picture) + " was not kept either"
                           : "; " + shown(names.picture) + " was written";
      return false;
    }
    if (picture != nullptr) *picture = (folder / names.picture).string();
    *report = "wrote " + shown(names.picture);
    if (scale) *report += " and " + shown(names.enlarged);
    return true;
  }
  return false;
}

}  // namespace vortex::exporting
