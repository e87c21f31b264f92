/*
 * Turns two pictures of one text call into horizontal runs of changed pixels, and later replays
 * those runs as plain copies. Learn scans row by row, storing the place of each run in FSpans and
 * its values end to end in FPixels, so a run finds its values by its first index. Apply clips each
 * run to the target, first tests the blended ones against the background, and only then writes.
 */
#include "vcl/text_stamp.h"

#include <algorithm>
#include <cstring>

namespace {

enum class TPixelKind { kUntouched, kOpaque, kBlended };

// Copies n pixels. Spans are a few pixels long, where a call of memcpy costs
// more than the copy: whole blocks of four, the last one overlapping.
void CopyPixels(const QRgb* from, QRgb* to, int n) {
  // With n = 6 the loop copies pixels 0 to 3 and the last block pixels 2 to 5; with n = 4 the last
  // block alone does it. The two ranges must not overlap each other.
  if (n >= 4) {
    for (int k = 0; k < n - 4; k += 4) std::memcpy(to + k, from + k, 4 * sizeof(QRgb));
    std::memcpy(to + n - 4, from + n - 4, 4 * sizeof(QRgb));
    return;
  }
  for (int k = 0; k < n; ++k) to[k] = from[k];
}

}  // namespace

TTextStamp TTextStamp::Learn(const QImage& onBackground, QRgb background, const QImage& onInverse,
                             QRgb inverse, QPoint point) {
  TTextStamp stamp;
  if (onBackground.size() != onInverse.size() || onBackground.depth() != 32 ||
      onInverse.format() != onBackground.format())
    return stamp;
  const int width = onBackground.width(), height = onBackground.height();
  for (int y = 0; y < height; ++y) {
    const auto* a = reinterpret_cast<const QRgb*>(onBackground.constScanLine(y));
    const auto* b = reinterpret_cast<const QRgb*>(onInverse.constScanLine(y));
    // Most rows of the pictures are margin the call did not touch: one pass
    // without a branch per pixel tells them.
    QRgb touched = 0;
    for (int x = 0; x < width; ++x) touched |= (a[x] ^ background) | (b[x] ^ inverse);
    if (touched == 0) continue;
    Span span;
    TPixelKind spanKind = TPixelKind::kUntouched;
    for (int x = 0; x <= width; ++x) {
      TPixelKind kind = TPixelKind::kUntouched;
      // On black and white fills, a solid red pixel is red in both pictures and so opaque, while
      // half-covered ink comes out darker on black than on white and so is blended.
      if (x < width && !(a[x] == background && b[x] == inverse))
        kind = a[x] == b[x] ? TPixelKind::kOpaque : TPixelKind::kBlended;
      // Returns a fresh stamp instead of the half-filled one, so no partial runs get out.
      if (kind != TPixelKind::kUntouched && (x == 0 || y == 0 || x == width - 1 || y == height - 1))
        return TTextStamp();
      if (kind == spanKind) {
        if (kind != TPixelKind::kUntouched) {
          ++span.length;
          stamp.FPixels.push_back(a[x]);
        }
        continue;
      }
      // A change of kind ends the run, so opaque and blended pixels never share one. Two opaque
      // pixels followed by a blended one give runs of length 2 and 1, with first 0 and 2.
      if (spanKind != TPixelKind::kUntouched) stamp.FSpans.push_back(span);
      spanKind = kind;
      if (kind == TPixelKind::kUntouched) continue;
      span.dx = x - point.x();
      span.dy = y - point.y();
      span.length = 1;
      span.first = static_cast<int>(stamp.FPixels.size());
      span.blended = kind == TPixelKind::kBlended;
      stamp.FBlended = stamp.FBlended || span.blended;
      stamp.FPixels.push_back(a[x]);
    }
  }
  // A call that touched nothing has no runs and keeps empty bounds, yet still counts as learnt.
  for (const Span& span : stamp.FSpans) stamp.FBounds |= QRect(span.dx, span.dy, span.length, 1);
  stamp.FLearnt = true;
  return stamp;
}

bool TTextStamp::Apply(QRgb* bits, int stride, int width, int height, int x, int y,
                       QRgb background) const {
  // The part of a span inside the picture: its row, or null, and [from, to).
  const auto clip = [&](const Span& span, int* from, int* to) -> QRgb* {
    const int row = y + span.dy;
    if (row < 0 || row >= height) return nullptr;
    *from = std::max(x + span.dx, 0);
    *to = std::min(x + span.dx + span.length, width);
    return *from < *to ? bits + static_cast<std::ptrdiff_t>(row) * stride : nullptr;
  };
  int from = 0, to = 0;
  // This pass must finish before any pixel is written: a refusal then leaves the picture
  // unchanged, and the stamp's own opaque pixels are not mistaken for earlier ink. Clipped-off
  // parts are not tested.
  if (FBlended) {
    for (const Span& span : FSpans) {
      if (!span.blended) continue;
      const QRgb* row = clip(span, &from, &to);
      if (row && std::any_of(row + from, row + to, [&](QRgb p) { return p != background; }))
        return false;
    }
  }
  for (const Span& span : FSpans) {
    QRgb* row = clip(span, &from, &to);
    if (!row) continue;
    // Skips the values cut off at the left edge: a run of 5 starting at column -2 has from = 0 and
    // to = 3, so it copies 3 values from first + 2.
    CopyPixels(FPixels.data() + span.first + (from - (x + span.dx)), row + from, to - from);
  }
  return true;
}
