#include "export/webm_display_shape.h"

#include <algorithm>
#include <optional>

namespace vortex::exporting {
namespace {

constexpr std::uint32_t kEbmlHeader = 0x1A45DFA3;
constexpr std::uint32_t kSegment = 0x18538067;
constexpr std::uint32_t kCluster = 0x1F43B675;
constexpr std::uint32_t kTracks = 0x1654AE6B;
constexpr std::uint32_t kTrackEntry = 0xAE;
constexpr std::uint32_t kVideo = 0xE0;
constexpr std::uint32_t kPixelHeight = 0xBA;
constexpr std::uint32_t kDisplayWidth = 0x54B0;
constexpr std::uint32_t kDisplayHeight = 0x54BA;
constexpr std::uint32_t kCrc32 = 0xBF;

// One element's head: its id, where its data begins and how much of it lies within the bytes
// given (whole: all of it).
struct Element {
  std::uint32_t id = 0;
  std::size_t data = 0;
  std::size_t size = 0;
  bool whole = true;
};

// Reads the head of the element at `at`, within `end`; none when the head does not fit.
std::optional<Element> read_element(const std::uint8_t* bytes, std::size_t at, std::size_t end) {
  if (at >= end) return std::nullopt;
  int id_length = 1;
  while (id_length <= 4 && (bytes[at] & (0x80 >> (id_length - 1))) == 0) ++id_length;
  if (id_length > 4 || at + static_cast<std::size_t>(id_length) >= end) return std::nullopt;
  Element e;
  for (int k = 0; k < id_length; ++k) e.id = e.id << 8 | bytes[at + static_cast<std::size_t>(k)];
  std::size_t p = at + static_cast<std::size_t>(id_length);
  const std::uint8_t first = bytes[p];
  int size_length = 1;
  while (size_length <= 8 && (first & (0x80 >> (size_length - 1))) == 0) ++size_length;
  if (size_length > 8 || p + static_cast<std::size_t>(size_length) > end) return std::nullopt;
  std::uint64_t size = first & (0xFF >> size_length);
  bool all_ones = size == (0xFFu >> size_length);
  for (int k = 1; k < size_length; ++k) {
    const std::uint8_t b = bytes[p + static_cast<std::size_t>(k)];
    size = size << 8 | b;
    all_ones = all_ones && b == 0xFF;
  }
  e.data = p + static_cast<std::size_t>(size_length);
  e.whole = !all_ones && size <= end - e.data;
  e.size = e.whole ? static_cast<std::size_t>(size) : end - e.data;
  return e;
}

std::uint64_t read_uint(const std::uint8_t* bytes, const Element& e) {
  std::uint64_t value = 0;
  for (std::size_t k = 0; k < e.size; ++k) value = value << 8 | bytes[e.data + k];
  return value;
}

// Writes value into the element's bytes, leading zeros first; false when it does not fit.
bool write_uint(std::uint8_t* bytes, const Element& e, std::uint64_t value) {
  if (e.size == 0 || e.size > 8 || (e.size < 8 && value >> (8 * e.size) != 0)) return false;
  for (std::size_t k = e.size; k-- > 0; value >>= 8) bytes[e.data + k] = value & 0xFF;
  return true;
}

// The video element of a track: its pixel height and display size, rewritten at 4:3.
bool set_video_shape(std::uint8_t* bytes, const Element& video) {
  std::optional<Element> width, height;
  std::uint64_t pixel_height = 0;
  const std::size_t end = video.data + video.size;
  for (std::size_t at = video.data; at < end;) {
    const std::optional<Element> e = read_element(bytes, at, end);
    if (!e || !e->whole) return false;
    if (e->id == kPixelHeight) pixel_height = read_uint(bytes, *e);
    if (e->id == kDisplayWidth) width = e;
    if (e->id == kDisplayHeight) height = e;
    at = e->data + e->size;
  }
  if (!width || !height || pixel_height == 0) return false;
  if (read_uint(bytes, *width) * 3 == read_uint(bytes, *height) * 4) return false;
  const std::uint64_t third = std::max<std::uint64_t>(pixel_height / 3, 1);
  // Both fit where the muxer's values were: 4m is at most the rounded 4:3 width, 3m at most
  // the height.
  std::uint8_t saved[16];
  std::copy_n(bytes + width->data, width->size, saved);
  if (!write_uint(bytes, *width, 4 * third)) return false;
  if (!write_uint(bytes, *height, 3 * third)) {
    std::copy_n(saved, width->size, bytes + width->data);
    return false;
  }
  return true;
}

bool set_tracks_shape(std::uint8_t* bytes, const Element& tracks) {
  const std::size_t end = tracks.data + tracks.size;
  bool set = false;
  for (std::size_t at = tracks.data; at < end;) {
    const std::optional<Element> entry = read_element(bytes, at, end);
    if (!entry || !entry->whole || entry->id == kCrc32) return set;
    if (entry->id == kTrackEntry) {
      const std::size_t entry_end = entry->data + entry->size;
      for (std::size_t in = entry->data; in < entry_end;) {
        const std::optional<Element> e = read_element(bytes, in, entry_end);
        if (!e || !e->whole) break;
        if (e->id == kVideo) set = set_video_shape(bytes, *e) || set;
        in = e->data + e->size;
      }
    }
    at = entry->data + entry->size;
  }
  return set;
}

}  // namespace

bool set_webm_display_shape(std::uint8_t* data, std::size_t size) {
  bool set = false;
  for (std::size_t at = 0; at < size;) {
    const std::optional<Element> e = read_element(data, at, size);
    if (!e || e->id == kCluster) break;
    // Bytes that begin neither with the file's header nor with its tracks are not for this.
    if (at == 0 && e->id != kEbmlHeader && e->id != kTracks) break;
    if (e->id == kTracks && e->whole) set = set_tracks_shape(data, *e) || set;
    // Into the segment: its children follow its head.
    at = e->id == kSegment ? e->data : e->data + e->size;
  }
  return set;
}

bool webm_header_whole(const std::uint8_t* data, std::size_t size) {
  for (std::size_t at = 0; at < size;) {
    const std::optional<Element> e = read_element(data, at, size);
    if (!e) return false;
    if (e->id == kCluster) return true;
    if (e->id != kSegment && !e->whole) return false;
    at = e->id == kSegment ? e->data : e->data + e->size;
  }
  return false;
}

}  // namespace vortex::exporting
