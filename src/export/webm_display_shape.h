// The display shape of a WebM video at 4:3 whatever its size. The container gives the shape as
// a display width and height in whole pixels, which the muxer makes the frame's height and its
// width times the sample aspect, rounded: 533x400 for 640x400, 3x2 for a height of 2. This
// writes them again, in the bytes of the header as they go out, as 4m by 3m with m the third
// of the height (at least 1), each in the bytes the muxer gave it (an integer of the format
// may carry leading zero bytes), so that nothing else moves.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vortex::exporting {

// Rewrites the display width and height of every video track in data, bytes of the file that
// begin with the file's header or with its Tracks element (as the muxer writes it again at the
// end). Stops at the first cluster, or where the bytes end; leaves data as it is when no track
// is found whole, when the shape already is 4:3, or when a CRC guards the Tracks element. True
// when it rewrote a track.
bool set_webm_display_shape(std::uint8_t* data, std::size_t size);

// Whether data, the first bytes of a file, holds its header whole: its top-level elements
// reach the first cluster.
bool webm_header_whole(const std::uint8_t* data, std::size_t size);

}  // namespace vortex::exporting
