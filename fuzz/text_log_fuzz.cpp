// libFuzzer target: arbitrary bytes through the text log. The first byte
// chooses where the stream is cut into blocks (1 to 256 bytes each), the rest
// is the stream. Whatever arrives, the file must hold whole lines only, each
// led by its time and ended by LF, and all of it valid UTF-8.
#include "transfer/TextLog.h"

#include <QByteArray>
#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

constexpr SYSTEMTIME kArrived{2026, 12, 3, 16, 17, 18, 8, 123};
const QByteArray kStamp = "[2026-12-16 17:18:08.123] ";

struct Harness {
  QTemporaryDir dir;
  std::string path;
  Harness() {
    if (!dir.isValid()) std::abort();
    path = QFile::encodeName(dir.filePath("log.txt")).toStdString();
  }
};

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Harness h;
  if (size == 0) return 0;
  const std::size_t block = data[0] + 1u;
  TTextLog log;
  Check(log.Start(h.path.c_str(), TTextLog::lmOverwrite));
  for (std::size_t at = 1; at < size; at += block) {
    const std::size_t n = size - at < block ? size - at : block;
    Check(log.Write(data + at, static_cast<DWORD>(n), kArrived));
  }
  Check(log.Stop());

  QFile file(QFile::decodeName(h.path.c_str()));
  Check(file.open(QIODevice::ReadOnly));
  const QByteArray text = file.readAll();
  Check(text.isEmpty() == (size == 1));
  Check(text.isEmpty() || text.endsWith('\n'));
  for (const QByteArray& line : text.chopped(text.isEmpty() ? 0 : 1).split('\n'))
    Check(text.isEmpty() || line.startsWith(kStamp));
  QStringDecoder utf8(QStringDecoder::Utf8);
  const QString decoded = utf8.decode(text);
  Check(!utf8.hasError());
  return 0;
}
