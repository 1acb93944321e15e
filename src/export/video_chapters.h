// The chapters of a video: the scenes of the stretch it holds, from the one scene table.
#pragma once

#include <vector>

#include "export/export_span.h"
#include "export/video_format.h"

namespace vortex::exporting {

// The scenes that span holds, each a chapter from where it starts in the stretch (the
// stretch's start for one begun before it) to where the next begins or the stretch ends, in
// ticks from the stretch's start.
std::vector<VideoChapter> scene_chapters(const TickSpan& span);

}  // namespace vortex::exporting
