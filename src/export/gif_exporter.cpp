/*
 * Builds the animated GIF in two passes. Each frame goes to the coders once the next one closes
 * it, and its coded images are appended in frame order to a scratch file, every image with its own
 * colour table. Ending the run closes the last frame, drains the queue and copies the scratch file
 * to the output, because the most used palette, which becomes the global table, is known only
 * then. The calls go open, on_tick, finish, commit, and a null scratch_ marks an export that is
 * not open, has failed or is finished.
 */
#include "export/gif_exporter.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <utility>

#include "export/frame_times.h"
#include "export/output_file.h"

namespace vortex::exporting {
namespace {

constexpr std::uint8_t kExtension = 0x21;
constexpr std::uint8_t kApplication = 0xFF;
constexpr std::uint8_t kTrailer = 0x3B;

void append(std::vector<std::uint8_t>& out, std::initializer_list<std::uint8_t> bytes) {
  for (std::uint8_t byte : bytes) out.push_back(byte);
}

// Low byte first, as GIF stores its numbers: 640 (0x0280) becomes 0x80, 0x02.
void put16(std::vector<std::uint8_t>& out, int value) {
  out.push_back(static_cast<std::uint8_t>(value & 0xFF));
  out.push_back(static_cast<std::uint8_t>(value >> 8 & 0xFF));
}

}  // namespace

// The coders keep a pointer to geometry_, so it must be initialised before them and stay in place.
// With no coding threads there is still one coder, and up to two frames stay in hand.
GifExporter::GifExporter(std::string path, int width, int height, unsigned coding_threads)
    : geometry_(width, height),
      path_(std::move(path)),
      coders_(std::max(coding_threads, 1u), GifFrameCoder(geometry_)),
      // Enough frames in hand to keep every thread busy, few enough that a failed write
      // ends the run soon after it.
      max_outstanding_(2 * std::size_t{std::max(coding_threads, 1u)}),
      work_(coding_threads) {}

unsigned GifExporter::default_coding_threads() {
  return std::min(available_cores(), 16u);
}

GifExporter::~GifExporter() {
  discard();
}

void GifExporter::open() {
  if (opened_) fail(path_, "the export is already in use");
  check();
  opened_ = true;
  const std::string& path = path_;
  // The frames go into a scratch file without a name until the end; the file itself is
  // written only then.
  std::string reason;
  if (!held_) held_ = HeldTarget::hold(path, &reason);
  if (held_) scratch_ = open_scratch(*held_, &reason);
  if (scratch_ == nullptr) {
    fail(path, reason);
    discard();
    return check();
  }
  // The header, with a stand-in global table that the final copy replaces, and the loop.
  block_.clear();
  append(block_, {'G', 'I', 'F', '8', '9', 'a'});
  put16(block_, geometry_.width);
  put16(block_, geometry_.height);
  // 0xF0 announces a global table of two entries; the zeros are the background index, the pixel
  // aspect byte and six colour bytes.
  append(block_, {0xF0, 0, 0, 0, 0, 0, 0, 0, 0});  // two black entries
  append(block_, {kExtension, kApplication, 11});
  append(block_, {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'});
  append(block_, {3, 1, 0, 0, 0});  // loop forever
  write_bytes(block_);
  if (!ok()) discard();
  check();
}

void GifExporter::on_tick(std::uint64_t t, const gfx::Screen& screen) {
  check();
  if (scratch_ == nullptr) return;
  if (!recorder_.observe(t, screen)) return;
  if (const std::optional<ShownFrame> closed = recorder_.closed()) close_frame(*closed);
  write_coded(false);
  if (!ok()) {
    discard();  // the first failure stops the export
    return check();
  }
}

void GifExporter::finish(std::uint64_t end_tick, const gfx::Screen& screen) {
  if (scratch_ == nullptr && ok()) fail("cannot write the GIF: the export is not open");
  if (ok()) {
    close_frame(recorder_.finish(end_tick, screen));
    write_coded(true);
    write_bytes({kTrailer});
  }
  if (ok()) write_final_file();
  if (!ok()) {
    discard();
    return check();
  }
  std::fclose(scratch_);
  scratch_ = nullptr;
}

// The frame is copied because the recorder reuses its two buffers while coders may still be
// reading. The copy is shared: it is this job's frame and the next job's before.
void GifExporter::close_frame(const ShownFrame& shown) {
  auto job = std::make_unique<FrameJob>();
  job->before = last_closed_;
  job->frame = last_closed_ = std::make_shared<const Frame>(*shown.frame);
  job->delay = frame_delay_centiseconds(shown.start, shown.end);
  // The job lives on the heap, so this pointer stays valid while jobs_ grows and shrinks.
  FrameJob* given = job.get();
  jobs_.push_back(std::move(job));
  work_.submit([this, given](unsigned worker) {
    coders_[worker].code(given->before.get(), *given->frame, given->delay, given->coded);
  });
}

void GifExporter::write_coded(bool all) {
  // Beyond max_outstanding_ the run takes the oldest job even if it is not done, which bounds the
  // memory held: with 4 threads, the ninth job forces a write.
  while (!jobs_.empty() && ok() &&
         (all || jobs_.size() > max_outstanding_ || work_.oldest_done())) {
    work_.take_oldest();
    const FrameJob& job = *jobs_.front();
    write_bytes(job.coded.bytes);
    // Counted per image, since each carries a table: a delay of 70000 hundredths takes two images
    // (65535 and 4465) and counts twice.
    for (std::uint64_t i = 0; i < job.coded.images; ++i) palettes_.count(job.frame->palette);
    jobs_.pop_front();
  }
}

void GifExporter::write_bytes(const std::vector<std::uint8_t>& bytes) {
  if (!ok()) return;
  if (std::fwrite(bytes.data(), 1, bytes.size(), scratch_) != bytes.size()) {
    fail(path_, std::strerror(errno != 0 ? errno : EIO));
  }
}

void GifExporter::write_final_file() {
  if (std::fflush(scratch_) != 0 || std::ferror(scratch_) != 0 ||
      std::fseek(scratch_, 0, SEEK_SET) != 0) {
    return fail(path_, std::strerror(errno));
  }
  std::string error;
  if (!out_.open(held_, &error)) return fail(error);
  std::string reason;
  // A copy that failed with an error on the output stream is not reported here but goes on to
  // complete.
  if (!copy_with_global_table(scratch_, out_.stream(),
                              gif_colour_table(palettes_.most_used()).bytes, &reason) &&
      std::ferror(out_.stream()) == 0) {
    return fail(path_, reason);
  }
  if (!out_.complete(&error)) fail(error);
}

void GifExporter::commit() {
  check();
  std::string error;
  if (!out_.commit(&error)) fail(error);
  check();
}

void GifExporter::discard() {
  out_.discard();
  if (scratch_ != nullptr) std::fclose(scratch_);
  // Cleared so that a second discard, as from the destructor, does not close the file again.
  scratch_ = nullptr;
}

}  // namespace vortex::exporting
