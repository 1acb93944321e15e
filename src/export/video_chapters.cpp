/*
 * Cuts the scene table to a span of ticks, giving chapters counted from the span's start.
 */
#include "export/video_chapters.h"

#include <algorithm>
#include <string>

#include "demo/sequence.h"

namespace vortex::exporting {

std::vector<VideoChapter> scene_chapters(const TickSpan& span) {
  std::vector<VideoChapter> chapters;
  for (int scene = 1; scene <= demo::kSceneCount; ++scene) {
    const auto index = static_cast<std::size_t>(scene - 1);
    const std::uint64_t start = demo::kSceneStartTicks[index];
    const std::uint64_t end =
        scene < demo::kSceneCount ? demo::kSceneStartTicks[index + 1] : demo::kRunTicks;
    const std::uint64_t from = std::max(start, span.start);
    const std::uint64_t to = std::min(end, span.end);
    // Drops scenes outside the span: for a span of 100 to 200, a scene of 200 to 300 gives from
    // 200 and to 200.
    if (from >= to) continue;
    chapters.push_back({from - span.start, to - span.start, std::string(demo::scene_name(scene))});
  }
  return chapters;
}

}  // namespace vortex::exporting
