// Fuzzes the hex editor's readers of outside text (hexadecimal text files and clipboard text,
// search input, goto input) and its document model under random edit sequences: after every
// edit the data must equal a plain reference, and undoing everything must give the original
// bytes back. The model needs no Qt, so its two sources are compiled in here directly (the fuzz
// build has no Qt).
#include <cstdlib>
#include <string_view>
#include <vector>

#include "tools/hexedit/hex_document.cpp"
#include "tools/hexedit/hex_translation.cpp"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

std::vector<uint8_t> All(hv::THexDocument& doc) {
  return doc.DataSize() == 0 ? std::vector<uint8_t>{} : doc.BufferFromFile(0, doc.DataSize());
}

// Edit ops read from the input: each op byte, then its arguments.
void RunEdits(const uint8_t* data, size_t size) {
  size_t at = 0;
  auto next = [&]() -> uint8_t { return at < size ? data[at++] : 0; };
  const size_t initial = std::min<size_t>(next(), size - std::min(size, at));
  std::vector<uint8_t> ref(data + at, data + at + initial);
  at += initial;
  const std::vector<uint8_t> original = ref;
  hv::THexDocument doc;
  doc.SetAllowInsertMode(true);
  if (!ref.empty()) Check(doc.AppendBuffer(ref));
  while (doc.Undo()) {
  }
  Check(doc.DataSize() == 0);  // undoing the append empties the document again
  if (!ref.empty()) Check(doc.AppendBuffer(ref));
  const int base = doc.UndoCount();
  for (int step = 0; step < 60 && at < size; ++step) {
    const uint8_t op = next() % 6;
    const auto n = static_cast<int64_t>(ref.size());
    const int64_t p = n == 0 ? 0 : next() % (n + 1);
    if (op == 0 && p < n) {
      const uint8_t v = next();
      if (doc.WriteByte(p, v)) ref[p] = v;
    } else if (op == 1) {
      const std::vector<uint8_t> buf{next(), next()};
      Check(doc.InsertBuffer(buf, p));
      ref.insert(ref.begin() + p, buf.begin(), buf.end());
    } else if (op == 2 && p < n) {
      const int64_t e = std::min(n - 1, p + next() % 8);
      doc.Select(p, e);
      Check(doc.DeleteSelection());
      ref.erase(ref.begin() + p, ref.begin() + e + 1);
    } else if (op == 3 || op == 4) {
      if (op == 4 && p >= n) continue;
      const int cell = next() & 1;
      doc.SetCaret(p, false, cell);
      std::vector<uint8_t> nib;
      for (const uint8_t b : ref)
        nib.insert(nib.end(), {static_cast<uint8_t>(b >> 4), static_cast<uint8_t>(b & 15)});
      const size_t k = p >= n ? nib.size() : static_cast<size_t>(2 * p + cell);
      if (op == 3) {
        Check(doc.InsertNibble());
        nib.insert(nib.begin() + static_cast<std::ptrdiff_t>(k), 0);
      } else {
        Check(doc.DeleteNibble());
        nib.erase(nib.begin() + static_cast<std::ptrdiff_t>(k));
      }
      nib.push_back(0);
      ref.clear();
      for (size_t i = 0; i < nib.size(); i += 2)
        ref.push_back(static_cast<uint8_t>(nib[i] << 4 | nib[i + 1]));
    } else if (op == 5) {
      doc.SetInsertMode((next() & 1) != 0);
      doc.SetCaret(p, false, next() & 1);
      const char digit = "0123456789abcdef"[next() & 15];
      const std::vector<uint8_t> before = All(doc);
      doc.TypeHexDigit(digit);
      ref = All(doc);  // typing rules are checked by the unit tests; here only undo matters
      Check(ref.size() >= before.size());
    }
    Check(All(doc) == ref);
  }
  while (doc.UndoCount() > base) Check(doc.Undo());
  Check(All(doc) == original);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  switch (data[0] % 3) {
    case 0: {
      size_t digits = 0;
      for (const char c : text) digits += std::isxdigit(static_cast<unsigned char>(c)) ? 1 : 0;
      for (const bool swap : {false, true}) {
        const auto bytes = hv::THexDocument::HexToBytes(text, swap);
        Check(bytes.size() == digits / 2);
        Check(hv::THexDocument::HexToBytes(hv::THexDocument::BytesToHex(bytes, swap), swap) ==
              bytes);
      }
      break;
    }
    case 1:
      for (int t = hv::ttAnsi; t <= hv::ttEBCDIC; ++t) {
        const auto pattern =
            hv::THexDocument::ParseFindInput(text, static_cast<hv::TTranslationType>(t));
        Check(!pattern || !pattern->Bytes.empty());
      }
      hv::THexDocument::ParseGotoPosition(text);
      break;
    default:
      RunEdits(data + 1, size - 1);
      break;
  }
  return 0;
}
