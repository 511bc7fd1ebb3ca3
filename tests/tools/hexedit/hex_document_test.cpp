/*
 * Exercises THexDocument through GoogleTest: typing, fixed-size editing, nibble shifts, undo,
 * find, goto and hex-text parsing, saving and loading, the read cache, and argument checks. Most
 * tests start from Loaded, which writes the given bytes into a file in a fresh TempDir and loads
 * it, so the document begins unmodified with an empty undo history. AllBytes reads the whole
 * document back so each step can be compared with a plain vector. The undo and nibble tests keep a
 * reference copy of the bytes and compare it after every edit, then undo everything to get the
 * original back.
 */
#include "tools/hexedit/hex_document.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace hv {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// A private folder under the temporary directory, removed afterwards.
class TempDir {
 public:
  // The folder name joins the process id with a per-process counter, so two TempDirs in one run
  // never share a name, and neither do two test processes running side by side.
  TempDir() {
    path_ = fs::temp_directory_path() /
            ("hexdoc_test_" + std::to_string(::getpid()) + "_" + std::to_string(counter_++));
    fs::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    // Owner rights are added back before removing, so a folder whose rights were taken away can
    // still be emptied; the error_code overloads keep the destructor from throwing.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
  }
  std::string File(const std::string& name) const { return (path_ / name).string(); }
  const fs::path& Path() const { return path_; }

 private:
  static inline int counter_ = 0;
  fs::path path_;
};

void WriteFile(const std::string& name, const Bytes& data) {
  std::ofstream(name, std::ios::binary)
      .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

Bytes ReadFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  // A file that cannot be opened reads as an empty vector, because the iterator starts at end of
  // stream.
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

Bytes AllBytes(THexDocument& doc) {
  // An empty document returns {} without calling BufferFromFile, because a start position equal to
  // DataSize is rejected (position 3 of a 3-byte document throws, as the error-message test
  // shows).
  return doc.DataSize() == 0 ? Bytes{} : doc.BufferFromFile(0, doc.DataSize());
}

// A document holding `data` (appended, then marked as freshly loaded by a save-free reset).
struct Loaded {
  TempDir dir;
  THexDocument doc;
  std::string name;
  // Members are built in declaration order, so dir exists before name is formed from it, and doc
  // is destroyed before dir removes the folder.
  explicit Loaded(const Bytes& data, const std::string& file = "data.bin") : name(dir.File(file)) {
    WriteFile(name, data);
    EXPECT_TRUE(doc.LoadFromFile(name));
  }
};

// Returns the message of a std::invalid_argument thrown by f, or "(no error)" if f returns
// normally; any other exception type passes through.
template <typename F>
std::string ErrorOf(F&& f) {
  try {
    f();
  } catch (const std::invalid_argument& e) {
    return e.what();
  }
  return "(no error)";
}

// ---- typing ----

TEST(HexDocumentTyping, InsertModeDigitsIntoEmptyDocumentAppendZeroByte) {
  // Trace: '4' on an empty document appends 0x40 with the caret on the low cell; '1' completes
  // 0x41 and appends a zero byte, moving the caret to the high cell of byte 1.
  THexDocument doc;
  // Insert mode must be allowed before it can be switched on; with NoSizeChange set the same call
  // is refused.
  doc.SetAllowInsertMode(true);
  doc.SetInsertMode(true);
  ASSERT_TRUE(doc.InsertMode());
  EXPECT_TRUE(doc.TypeHexDigit('4'));
  EXPECT_EQ(AllBytes(doc), (Bytes{0x40}));
  EXPECT_EQ(doc.Caret(), (THexCaret{0, false, 1}));
  EXPECT_TRUE(doc.TypeHexDigit('1'));
  EXPECT_EQ(AllBytes(doc), (Bytes{0x41, 0x00}));
  EXPECT_EQ(doc.Caret(), (THexCaret{1, false, 0}));
  // The next digit inserts before the zero byte.
  EXPECT_TRUE(doc.TypeHexDigit('f'));
  EXPECT_EQ(AllBytes(doc), (Bytes{0x41, 0xF0, 0x00}));
}

TEST(HexDocumentTyping, OverwriteWithSameDigitChangesNothing) {
  Loaded f({0x41, 0x42});
  THexDocument& doc = f.doc;
  doc.SetCaret(0, false, 0);
  // Typing the digit already there still moves the caret to the low cell, but adds no undo entry,
  // no modified flag and no change mark.
  EXPECT_TRUE(doc.TypeHexDigit('4'));  // taken, but the byte stays 0x41
  EXPECT_FALSE(doc.Modified());
  EXPECT_EQ(doc.UndoCount(), 0);
  EXPECT_FALSE(doc.IsChanged(0));
  EXPECT_EQ(doc.Caret(), (THexCaret{0, false, 1}));
  EXPECT_TRUE(doc.TypeHexDigit('F'));
  EXPECT_EQ(AllBytes(doc), (Bytes{0x4F, 0x42}));
  EXPECT_TRUE(doc.Modified());
  EXPECT_EQ(doc.UndoCount(), 1);
  EXPECT_TRUE(doc.IsChanged(0));
  EXPECT_FALSE(doc.IsChanged(1));
}

TEST(HexDocumentTyping, OverwriteIgnoredPastTheData) {
  Loaded f({0x10});
  // Position 1 equals DataSize, so in overwrite mode there is no byte to change and both the digit
  // and the character are refused.
  f.doc.SetCaret(1, false, 0);
  EXPECT_FALSE(f.doc.TypeHexDigit('1'));
  EXPECT_FALSE(f.doc.TypeChar('A'));
  EXPECT_EQ(AllBytes(f.doc), (Bytes{0x10}));
}

TEST(HexDocumentTyping, SwapNibblesTypesLowNibbleFirst) {
  Loaded f({0x00});
  // With swapped nibbles the first cell is the low nibble: '1' then '2' on 0x00 gives 0x21.
  f.doc.SetSwapNibbles(true);
  f.doc.SetCaret(0, false, 0);
  f.doc.TypeHexDigit('1');
  f.doc.TypeHexDigit('2');
  EXPECT_EQ(AllBytes(f.doc), (Bytes{0x21}));
}

TEST(HexDocumentTyping, CharacterAreaUsesEntryTranslationAndIgnoresControls) {
  Loaded f({0x00, 0x00, 0x00});
  THexDocument& doc = f.doc;
  doc.SetCaret(0, true, 0);
  EXPECT_TRUE(doc.TypeChar('A'));
  EXPECT_FALSE(doc.TypeChar(0x09));  // below 32: ignored
  doc.Translation = ttEBCDIC;
  // Under EBCDIC, 'A' is stored as 193.
  EXPECT_TRUE(doc.TypeChar('A'));
  EXPECT_TRUE(doc.TypeChar(5, /*altCode=*/true));  // Alt+number: taken unchanged
  EXPECT_EQ(AllBytes(doc), (Bytes{'A', 193, 5}));
}

TEST(HexDocumentTyping, InsertModeCharacterReplacesSelection) {
  Loaded f({1, 2, 3, 4});
  THexDocument& doc = f.doc;
  doc.SetAllowInsertMode(true);
  doc.SetInsertMode(true);
  doc.SetCaret(1, true, 0);
  // Select takes inclusive ends: (1, 2) covers bytes 2 and 3, and both are replaced by the one
  // typed byte as a single undo step.
  doc.Select(1, 2);
  EXPECT_TRUE(doc.TypeChar('x'));
  EXPECT_EQ(AllBytes(doc), (Bytes{1, 'x', 4}));
  EXPECT_EQ(doc.GetCursorPos(), 2);
  doc.Undo();
  EXPECT_EQ(AllBytes(doc), (Bytes{1, 2, 3, 4}));
}

TEST(HexDocumentTyping, DeleteAndBackspaceInInsertMode) {
  Loaded f({1, 2, 3, 4, 5});
  THexDocument& doc = f.doc;
  doc.SetAllowInsertMode(true);
  doc.SetInsertMode(true);
  doc.SetCaret(2, false, 0);
  // Starting from 1 2 3 4 5 with the caret on byte 2: Delete removes 3, Backspace then removes 2,
  // and the selection (1, 2) holds 4 and 5.
  EXPECT_TRUE(doc.DeleteKey(false));  // byte at the caret
  EXPECT_EQ(AllBytes(doc), (Bytes{1, 2, 4, 5}));
  EXPECT_TRUE(doc.BackspaceKey());  // byte before the caret, caret steps back
  EXPECT_EQ(AllBytes(doc), (Bytes{1, 4, 5}));
  EXPECT_EQ(doc.GetCursorPos(), 1);
  doc.Select(1, 2);
  EXPECT_TRUE(doc.BackspaceKey());  // a selection goes on its own
  EXPECT_EQ(AllBytes(doc), (Bytes{1}));
  doc.SetInsertMode(false);
  EXPECT_FALSE(doc.BackspaceKey());  // overwrite mode: only moves (done by the control)
  EXPECT_FALSE(doc.DeleteKey(false));
}

// ---- fixed size ----

TEST(HexDocumentFixedSize, RefusesEverySizeChange) {
  Loaded f({0xAB, 0xCD, 0xEF, 0x01});
  THexDocument& doc = f.doc;
  // NoSizeChange is set after loading; from then on every call that would change the length is
  // refused without an undo entry, and SetInsertMode stays off.
  doc.NoSizeChange = true;
  doc.SetAllowInsertMode(true);
  doc.SetInsertMode(true);
  EXPECT_FALSE(doc.InsertMode());
  doc.SetCaret(1, false, 0);
  doc.Select(1, 2);
  EXPECT_FALSE(doc.DeleteKey(true));
  EXPECT_FALSE(doc.DeleteSelection());
  EXPECT_FALSE(doc.BackspaceKey());
  EXPECT_FALSE(doc.InsertNibble());
  EXPECT_FALSE(doc.DeleteNibble());
  const Bytes one{7};
  EXPECT_FALSE(doc.AppendBuffer(one));
  EXPECT_FALSE(doc.InsertBuffer(one, 0));
  EXPECT_EQ(AllBytes(doc), (Bytes{0xAB, 0xCD, 0xEF, 0x01}));
  EXPECT_EQ(doc.UndoCount(), 0);

  // Four bytes pasted over a two-byte selection: only the first two are written.
  EXPECT_TRUE(doc.ReplaceSelection(Bytes{1, 2, 3, 4}));
  EXPECT_EQ(AllBytes(doc), (Bytes{0xAB, 1, 2, 0x01}));
  // A shorter buffer shrinks the selection to its length.
  doc.Select(0, 2);
  EXPECT_TRUE(doc.ReplaceSelection(Bytes{9}));
  EXPECT_EQ(AllBytes(doc), (Bytes{9, 1, 2, 0x01}));
  // Without a selection a paste would insert: refused.
  EXPECT_FALSE(doc.ReplaceSelection(Bytes{5}));
  // Across both replacements the length stayed at the original four bytes.
  EXPECT_EQ(doc.DataSize(), 4);
}

// ---- nibbles ----

struct NibbleCase {
  bool charArea;
  int cell;
  bool swap;
  bool insert;
  Bytes expected;
};

TEST(HexDocumentNibbles, InsertAndDeleteShiftTheFollowingNibbles) {
  // The bytes read as the nibble stream A B C D. Inserting puts a zero nibble at the caret and
  // adds a byte (A 0 B C D 0 gives A0 BC D0). Deleting closes the gap and pads the end with zero
  // (A C D 0 gives AC D0).
  const NibbleCase cases[] = {
      {false, 0, false, true, {0x0A, 0xBC, 0xD0}},  // caret on A
      {false, 0, false, false, {0xBC, 0xD0}},
      {false, 1, false, true, {0xA0, 0xBC, 0xD0}},  // caret on B
      {false, 1, false, false, {0xAC, 0xD0}},
      {true, 0, false, true, {0x0A, 0xBC, 0xD0}},  // character area: the high nibble
      {false, 0, true, true, {0xA0, 0xBC, 0xD0}},  // swapped: the first cell shows B
      {false, 1, true, false, {0xBC, 0xD0}},
  };
  for (const auto& c : cases) {
    Loaded f({0xAB, 0xCD});
    f.doc.SetSwapNibbles(c.swap);
    f.doc.SetCaret(0, c.charArea, c.cell);
    EXPECT_TRUE(c.insert ? f.doc.InsertNibble() : f.doc.DeleteNibble());
    Bytes expected = c.expected;
    // A delete keeps the document at its two bytes, so its expectation is cut to that length.
    if (!c.insert) expected.resize(2);
    EXPECT_EQ(AllBytes(f.doc), expected) << "cell " << c.cell << " swap " << c.swap;
    EXPECT_EQ(f.doc.UndoDescription(), c.insert ? "Insert nibble" : "Delete nibble");
    // Each case is one undo step that restores 0xAB 0xCD.
    EXPECT_TRUE(f.doc.Undo());
    EXPECT_EQ(AllBytes(f.doc), (Bytes{0xAB, 0xCD}));
  }
}

TEST(HexDocumentNibbles, InsertIntoEmptyDocumentAppendsOneByte) {
  // Nibble insertion needs no insert mode; on an empty document it appends a single zero byte.
  THexDocument doc;
  EXPECT_TRUE(doc.InsertNibble());
  EXPECT_EQ(AllBytes(doc), (Bytes{0x00}));
}

TEST(HexDocumentNibbles, ShiftCrossesBlockBoundaries) {
  // 200000 random bytes from a fixed seed, so the shift must carry a nibble across every internal
  // boundary of the data.
  Bytes data(200000);
  std::mt19937 rng(7);
  for (auto& b : data) b = static_cast<uint8_t>(rng());
  Loaded f(data);
  // Byte 3, low cell, is nibble index 7. After the insert, byte 3 keeps its high nibble followed
  // by 0, and every later byte i is built from the low nibble of data[i-1] and the high nibble of
  // data[i].
  f.doc.SetCaret(3, false, 1);
  ASSERT_TRUE(f.doc.InsertNibble());
  const Bytes shifted = AllBytes(f.doc);
  ASSERT_EQ(shifted.size(), data.size() + 1);
  for (size_t i = 4; i < data.size(); ++i) {
    ASSERT_EQ(shifted[i], static_cast<uint8_t>((data[i - 1] << 4) | (data[i] >> 4))) << i;
  }
  // With the caret unchanged, the delete removes the zero nibble, and the length stays data.size()
  // + 1 with a zero final byte.
  ASSERT_TRUE(f.doc.DeleteNibble());  // removes the inserted zero nibble again
  Bytes back = AllBytes(f.doc);
  EXPECT_EQ(back.back(), 0);
  back.pop_back();
  EXPECT_EQ(back, data);
}

// ---- undo ----

TEST(HexDocumentUndo, DescriptionsOfEveryKind) {
  Loaded f({1, 2, 3, 4});
  THexDocument& doc = f.doc;
  // A document with no history reports "No Undo".
  EXPECT_EQ(doc.UndoDescription(), "No Undo");
  const Bytes x{9};
  // Each step is an edit and the description its undo entry must carry; states[i] holds the bytes
  // before step i, so undoing step i must restore states[i].
  struct Step {
    std::function<bool()> op;
    const char* description;
  } steps[] = {
      {[&] { return doc.WriteByte(0, 7); }, "Byte changed"},
      {[&] {
         // Select(0, 0) selects one byte.
         doc.Select(0, 0);
         return doc.DeleteSelection();
       },
       "Byte(s) removed"},
      {[&] { return doc.InsertBuffer(x, 1); }, "Insert buffer"},
      {[&] {
         doc.Select(0, 1);
         return doc.ReplaceSelection(Bytes{5, 6, 7});
       },
       "Replace selection"},
      {[&] { return doc.AppendBuffer(x); }, "Append buffer"},
      {[&] {
         doc.SetCaret(0, false, 0);
         return doc.InsertNibble();
       },
       "Insert nibble"},
      {[&] { return doc.DeleteNibble(); }, "Delete nibble"},
      {[&] { return doc.ConvertRange(0, 1, cpAnsi, cpEbcdic); }, "Convert"},
  };
  std::vector<Bytes> states{AllBytes(doc)};
  for (auto& s : steps) {
    ASSERT_TRUE(s.op()) << s.description;
    EXPECT_EQ(doc.UndoDescription(), s.description);
    states.push_back(AllBytes(doc));
  }
  // Undo runs in reverse, checking the description and the bytes at each step; once all are undone
  // the document is no longer modified.
  for (int i = static_cast<int>(std::size(steps)) - 1; i >= 0; --i) {
    EXPECT_EQ(doc.UndoDescription(), steps[i].description);
    ASSERT_TRUE(doc.Undo());
    EXPECT_EQ(AllBytes(doc), states[i]) << steps[i].description;
  }
  EXPECT_FALSE(doc.Modified());
  EXPECT_EQ(doc.UndoDescription(), "No Undo");
}

TEST(HexDocumentUndo, KeepsOnlyTheLastHundredChanges) {
  Loaded f(Bytes(200, 0));
  THexDocument& doc = f.doc;
  // 101 writes at distinct positions, one more than the history keeps: the oldest entry, writing 1
  // at position 0, is dropped.
  for (int i = 0; i < 101; ++i) ASSERT_TRUE(doc.WriteByte(i, static_cast<uint8_t>(i + 1)));
  EXPECT_EQ(doc.UndoCount(), 100);
  int undone = 0;
  // Only 100 of the 101 Undo calls succeed.
  for (int i = 0; i < 101; ++i) undone += doc.Undo() ? 1 : 0;
  EXPECT_EQ(undone, 100);
  Bytes expected(200, 0);
  expected[0] = 1;  // the first change stays
  EXPECT_EQ(AllBytes(doc), expected);
  // Modified stays true because the dropped entry was the one that led back to the loaded state.
  EXPECT_TRUE(doc.Modified());  // the undone entries did not reach back to the load
}

TEST(HexDocumentUndo, RestoresCaretSelectionAndDropsChangeMarks) {
  Loaded f({1, 2, 3, 4});
  THexDocument& doc = f.doc;
  doc.SetCaret(2, true, 0);
  // Typing in the character area at position 2 marks that byte as changed.
  doc.TypeChar('z');
  EXPECT_TRUE(doc.IsChanged(2));
  doc.Select(0, 1);
  doc.SetCaret(0, false, 1);
  // DeleteKey(true) removes the selection even though insert mode is off; the first Undo brings
  // back the selection and caret from just before it.
  doc.DeleteKey(true);
  doc.Undo();
  EXPECT_EQ(doc.Selection(), (THexSelection{true, 0, 0, 1}));
  EXPECT_EQ(doc.Caret(), (THexCaret{0, false, 1}));
  EXPECT_FALSE(doc.IsChanged(2));  // marks at and after the position are dropped
  doc.Undo();
  // The second Undo restores the caret recorded by the typed 'z'.
  EXPECT_EQ(doc.Caret(), (THexCaret{2, true, 0}));
  EXPECT_EQ(AllBytes(doc), (Bytes{1, 2, 3, 4}));
}

// Random edits checked against a plain vector after every step; undoing all of them restores
// the original bytes exactly.
TEST(HexDocumentUndo, RandomEditSequencesUndoToTheOriginal) {
  for (int seed = 1; seed <= 12; ++seed) {
    std::mt19937 rng(seed);
    // Seeds divisible by 3 (3, 6, 9, 12) start from an empty document; the others start from 70000
    // + seed * 997 random bytes.
    Bytes ref(seed % 3 == 0 ? 0 : 70000 + seed * 997);
    for (auto& b : ref) b = static_cast<uint8_t>(rng());
    const Bytes original = ref;
    Loaded f(ref);
    THexDocument& doc = f.doc;
    doc.SetAllowInsertMode(true);
    int changes = 0;
    for (int step = 0; step < 60; ++step) {
      const auto size = static_cast<int64_t>(ref.size());
      // The modulus must be positive, so ranges are size + 1 where the end is allowed, and
      // pick(size) runs only when size > 0.
      auto pick = [&](int64_t n) { return static_cast<int64_t>(rng() % static_cast<uint32_t>(n)); };
      Bytes buf(1 + pick(40));
      for (auto& b : buf) b = static_cast<uint8_t>(rng());
      // Eight kinds of edit; one that needs data on an empty document falls through to the final
      // continue and is not counted.
      const int op = static_cast<int>(rng() % 8);
      bool changed = false;
      if (op == 0 && size > 0) {
        const int64_t p = pick(size);
        const auto v = static_cast<uint8_t>(rng());
        changed = doc.WriteByte(p, v);
        ref[p] = v;
      } else if (op == 1) {
        const int64_t p = pick(size + 1);
        changed = doc.InsertBuffer(buf, p);
        ref.insert(ref.begin() + p, buf.begin(), buf.end());
      } else if (op == 2) {
        changed = doc.AppendBuffer(buf);
        ref.insert(ref.end(), buf.begin(), buf.end());
      } else if (op == 3 && size > 0) {
        // The end is clipped to the last byte, and because Select is inclusive the reference
        // erases through e + 1.
        const int64_t s = pick(size), e = std::min(size - 1, s + pick(50));
        doc.Select(s, e);
        changed = doc.ReplaceSelection(buf);
        ref.erase(ref.begin() + s, ref.begin() + e + 1);
        ref.insert(ref.begin() + s, buf.begin(), buf.end());
      } else if (op == 4 && size > 0) {
        const int64_t s = pick(size), e = std::min(size - 1, s + pick(3000));
        doc.Select(s, e);
        changed = doc.DeleteSelection();
        ref.erase(ref.begin() + s, ref.begin() + e + 1);
      } else if (op == 5 || op == 6) {
        // Deleting a nibble needs an existing byte under the caret.
        if (size == 0 && op == 6) continue;
        const int64_t p = op == 5 ? pick(size + 1) : pick(size);
        const int cell = static_cast<int>(rng() % 2);
        doc.SetCaret(p, false, cell);
        // Reference on a nibble array.
        std::vector<uint8_t> nib;
        for (const uint8_t b : ref) {
          nib.push_back(b >> 4);
          nib.push_back(b & 15);
        }
        // A caret at DataSize (only possible for an insert) adds the nibble at the end of the
        // stream; otherwise the index is 2 * p + cell.
        const size_t n = p >= size ? nib.size() : static_cast<size_t>(2 * p + cell);
        if (op == 5) {
          changed = doc.InsertNibble();
          nib.insert(nib.begin() + static_cast<std::ptrdiff_t>(n), 0);
          // The extra zero keeps the nibble count even, so the document grows by exactly one byte.
          nib.push_back(0);
        } else {
          changed = doc.DeleteNibble();
          nib.erase(nib.begin() + static_cast<std::ptrdiff_t>(n));
          // Deleting one nibble and padding with a zero keeps the byte count unchanged.
          nib.push_back(0);
        }
        ref.clear();
        for (size_t k = 0; k < nib.size(); k += 2)
          ref.push_back(static_cast<uint8_t>(nib[k] << 4 | nib[k + 1]));
      } else if (op == 7 && size > 0) {
        const int64_t s = pick(size), e = std::min(size - 1, s + pick(100));
        changed = doc.ConvertRange(s, e, cpMac, cpEbcdic);
        // The reference converts byte by byte, so ConvertRange must match ConvertCodePageByte on
        // each byte from s to e inclusive.
        for (int64_t k = s; k <= e; ++k) ref[k] = ConvertCodePageByte(ref[k], cpMac, cpEbcdic);
      } else {
        continue;
      }
      // Every attempted edit must succeed; InsertBuffer and AppendBuffer work with insert mode
      // allowed but not switched on.
      ASSERT_TRUE(changed) << "seed " << seed << " step " << step << " op " << op;
      ++changes;
      ASSERT_EQ(doc.DataSize(), static_cast<int64_t>(ref.size()));
      ASSERT_EQ(AllBytes(doc), ref) << "seed " << seed << " step " << step << " op " << op;
    }
    // At most 60 edits, within kMaxUndo, so no entry is dropped and undoing everything must reach
    // the original bytes.
    ASSERT_LE(changes, THexDocument::kMaxUndo);
    while (doc.Undo()) {
    }
    EXPECT_EQ(AllBytes(doc), original) << "seed " << seed;
    EXPECT_FALSE(doc.Modified());
  }
}

// ---- find ----

TEST(HexDocumentFind, TextAndHexForms) {
  const std::string text = "say Hello, hello World";
  Loaded f(Bytes(text.begin(), text.end()));
  THexDocument& doc = f.doc;
  // A find input that ParseFindInput rejects returns -2, kept apart from -1 for no match.
  auto find = [&](const char* input, int64_t from) {
    const auto p = THexDocument::ParseFindInput(input, doc.Translation);
    return p ? doc.Find(*p, from) : -2;
  };
  EXPECT_EQ(find("Thello", 0), 4);   // ignoring case
  EXPECT_EQ(find("thello", 0), 11);  // exact case
  EXPECT_EQ(find("Thello", 5), 11);  // runs forward from the start position
  EXPECT_EQ(find("48 65", 0), find("tHe", 0));
  EXPECT_EQ(find("48 65", 0), 4);
  EXPECT_EQ(find("0x48,0x65", 0), -1);  // the x counts as nothing: 0 4 8 0 6 5 -> 04 80 65
  EXPECT_EQ(find("tWorlds", 0), -1);
  EXPECT_EQ(find("", 0), -2);  // empty input searches nothing
  EXPECT_EQ(find("zz", 0), -2);
  // An odd number of digits is padded at the front: "abc" becomes 0A BC.
  const auto odd = THexDocument::ParseFindInput("abc", ttAnsi);
  ASSERT_TRUE(odd);
  EXPECT_EQ(odd->Bytes, (Bytes{0x0A, 0xBC}));
}

TEST(HexDocumentFind, TextPatternTakesTheTranslation) {
  // The text after 't' is translated with the given table: 'A' becomes 193 and '0' becomes 240
  // under EBCDIC.
  const auto p = THexDocument::ParseFindInput("tA0", ttEBCDIC);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->Bytes, (Bytes{193, 240}));
}

TEST(HexDocumentFind, HitAcrossReadBlocksNearTheEnd) {
  // Three MiB plus 77 bytes of 0x11, with DE AD BE placed across the first MiB boundary and again
  // as the last three bytes.
  Bytes data(3 * 1024 * 1024 + 77, 0x11);
  const size_t at = 1024 * 1024 - 2;  // straddles the first read block
  data[at] = 0xDE;
  data[at + 1] = 0xAD;
  data[at + 2] = 0xBE;
  data[data.size() - 3] = 0xDE;
  data[data.size() - 2] = 0xAD;
  data[data.size() - 1] = 0xBE;
  Loaded f(data);
  const auto p = THexDocument::ParseFindInput("DEADBE", ttAnsi);
  EXPECT_EQ(f.doc.Find(*p, 0), static_cast<int64_t>(at));
  EXPECT_EQ(f.doc.Find(*p, at + 1), static_cast<int64_t>(data.size() - 3));
  // From size - 2 only two bytes remain, fewer than the three-byte pattern, so nothing is found.
  EXPECT_EQ(f.doc.Find(*p, data.size() - 2), -1);
}

// ---- goto, hex text ----

TEST(HexDocumentText, GotoPositionInput) {
  // Decimal, '$' hex and 0x/0X hex are accepted, and surrounding spaces are ignored; input that
  // does not parse gives -1, and so does "-1".
  const std::pair<const char*, int64_t> cases[] = {
      {"16", 16},  {"$10", 16}, {"0x10", 16}, {"0X1f", 31}, {"-1", -1},
      {"abc", -1}, {"", -1},    {"$", -1},    {"12a", -1},  {" 7 ", 7}};
  for (const auto& [text, value] : cases) {
    EXPECT_EQ(THexDocument::ParseGotoPosition(text), value) << text;
  }
}

TEST(HexDocumentText, HexTextInAndOut) {
  // The swap flag reverses the nibbles of each byte, so 0xAB prints as "BA"; output digits are
  // uppercase.
  EXPECT_EQ(THexDocument::BytesToHex(Bytes{0x00, 0xAB, 0x1F}, false), "00AB1F");
  EXPECT_EQ(THexDocument::BytesToHex(Bytes{0xAB}, true), "BA");
  // Characters that are not hex digits are skipped, and a trailing lone digit is dropped: "0a-bC
  // 1" gives 0A BC, unlike the front padding used for find input.
  EXPECT_EQ(THexDocument::HexToBytes("0a-bC 1", false), (Bytes{0x0A, 0xBC}));
  EXPECT_EQ(THexDocument::HexToBytes("BA", true), (Bytes{0xAB}));
  THexDocument doc;
  EXPECT_TRUE(doc.SetAsHex("001020ff"));
  EXPECT_EQ(AllBytes(doc), (Bytes{0x00, 0x10, 0x20, 0xFF}));
  EXPECT_EQ(doc.GetAsHex(), "001020FF");
  EXPECT_TRUE(doc.SetAsText("Test"));
  EXPECT_EQ(AllBytes(doc), (Bytes{'T', 'e', 's', 't'}));
  // SetAsText is undoable and its Undo returns to the bytes set by SetAsHex.
  doc.Undo();
  EXPECT_EQ(AllBytes(doc), (Bytes{0x00, 0x10, 0x20, 0xFF}));
}

// ---- files ----

TEST(HexDocumentFiles, WorkingCopyInTempDirectoryDeletedWithTheDocument) {
  // A temporary directory of this test's own: working files of tests running alongside
  // are named from the same clock and could take the name again once it is free.
  TempDir temp;
  // TMPDIR is saved and restored by Restore's destructor, so a failed ASSERT that returns early
  // still puts the environment back; std::filesystem::temp_directory_path reads TMPDIR on POSIX.
  const char* const before = std::getenv("TMPDIR");
  const std::string saved = before ? before : "";
  ::setenv("TMPDIR", temp.Path().c_str(), 1);
  struct Restore {
    bool had;
    std::string value;
    ~Restore() {
      if (had) {
        ::setenv("TMPDIR", value.c_str(), 1);
      } else {
        ::unsetenv("TMPDIR");
      }
    }
  } restore{before != nullptr, saved};
  std::string work;
  {
    Loaded f({1, 2, 3});
    // The working copy is named with eight uppercase hex digits in the temporary directory, exists
    // while the document lives and is gone once it is destroyed.
    work = f.doc.WorkingFileName();
    const std::string base = fs::path(work).stem().string();
    EXPECT_EQ(fs::path(work).parent_path(), fs::temp_directory_path());
    ASSERT_EQ(base.size(), 8u);
    EXPECT_EQ(base.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    EXPECT_TRUE(fs::exists(work));
    f.doc.WriteByte(0, 9);
    // Edits go to the working copy, so the loaded file still holds its original bytes.
    EXPECT_EQ(ReadFile(f.name), (Bytes{1, 2, 3}));  // the original waits for a save
    THexDocument second;
    EXPECT_NE(second.WorkingFileName(), work);
  }
  EXPECT_FALSE(fs::exists(work));
}

TEST(HexDocumentFiles, TwoSavesKeepOneBackupOfTheStateBeforeTheLastSave) {
  // The backup takes the file's name with a .bak extension in the same folder.
  Loaded f({1, 2, 3}, "sample.dat");
  THexDocument& doc = f.doc;
  doc.WriteByte(0, 10);
  ASSERT_TRUE(doc.SaveToFile(f.name));
  EXPECT_FALSE(doc.Modified());
  doc.WriteByte(1, 20);
  ASSERT_TRUE(doc.SaveToFile(f.name));
  // The second save writes 10 20 3 and backs up 10 2 3, the bytes from the first save; the folder
  // then holds only the data file and that one backup.
  EXPECT_EQ(ReadFile(f.name), (Bytes{10, 20, 3}));
  const std::string backup = f.dir.File("sample.bak");
  EXPECT_EQ(ReadFile(backup), (Bytes{10, 2, 3}));
  int files = 0;
  for (const auto& e : fs::directory_iterator(f.dir.Path())) files += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 2);
  // An unmodified document saves without a new backup.
  WriteFile(backup, {0});
  ASSERT_TRUE(doc.SaveToFile(f.name));
  EXPECT_EQ(ReadFile(backup), (Bytes{0}));
}

TEST(HexDocumentFiles, SaveUnderNewNameTakesTheNameAndClearsState) {
  Loaded f({1, 2});
  // The document is put in read-only view, yet the edit below is still made and saved under the
  // new name.
  f.doc.SetReadOnlyView(true);
  f.doc.WriteByte(0, 5);
  const std::string other = f.dir.File("other.bin");
  ASSERT_TRUE(f.doc.SaveToFile(other));
  EXPECT_EQ(f.doc.FileName(), other);
  EXPECT_FALSE(f.doc.ReadOnlyView());
  EXPECT_FALSE(f.doc.HasChangedBytes());
  EXPECT_EQ(ReadFile(other), (Bytes{5, 2}));
  // Saving under another name makes no backup of the file it was loaded from.
  EXPECT_FALSE(fs::exists(f.dir.File("data.bak")));
}

TEST(HexDocumentFiles, FailedSaveKeepsTheDocumentModified) {
  Loaded f({1, 2}, "x.dat");
  f.doc.WriteByte(0, 5);
  // A folder named x.bak blocks the backup, and the save fails before the target file is touched.
  fs::create_directory(f.dir.File("x.bak"));  // the backup cannot be written
  EXPECT_FALSE(f.doc.SaveToFile(f.name));
  EXPECT_TRUE(f.doc.Modified());
  EXPECT_EQ(ReadFile(f.name), (Bytes{1, 2}));
  EXPECT_FALSE(f.doc.SaveToFile(f.dir.File("missing/dir/y.dat")));
  EXPECT_TRUE(f.doc.Modified());
}

TEST(HexDocumentFiles, SaveThatCutsTheTargetShortMarksTheDocumentModified) {
  // /dev/full opens normally but every write to it fails with ENOSPC.
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "/dev/full is missing";
  Loaded f({1, 2, 3});
  ASSERT_FALSE(f.doc.Modified());
  EXPECT_FALSE(f.doc.SaveToFile("/dev/full"));  // opens, then every write fails
  EXPECT_TRUE(f.doc.Modified());                // so that closing asks to save
  // The failed save leaves the document's file name unchanged.
  EXPECT_EQ(f.doc.FileName(), f.name);
}

TEST(HexDocumentFiles, LoadFailuresAndReadOnlyView) {
  TempDir dir;
  THexDocument doc;
  EXPECT_FALSE(doc.LoadFromFile(dir.File("nope.bin")));
  // Opening a missing file or a folder fails and the name stays "Untitled".
  EXPECT_FALSE(doc.LoadFromFile(dir.Path().string()));  // a folder
  EXPECT_EQ(doc.FileName(), "Untitled");
  WriteFile(dir.File("r.bin"), {4, 5});
  EXPECT_TRUE(doc.LoadFromFile(dir.File("r.bin"), /*readOnly=*/true));
  EXPECT_TRUE(doc.ReadOnlyView());
  EXPECT_EQ(AllBytes(doc), (Bytes{4, 5}));
  // Creating an empty file also clears the read-only view.
  doc.CreateEmptyFile("Untitled");
  EXPECT_EQ(doc.DataSize(), 0);
  EXPECT_FALSE(doc.ReadOnlyView());
}

// ---- cache ----

TEST(HexDocumentCache, ReloadRuleAtWindowEdges) {
  Bytes data(200000);
  // Byte i holds i * 7 truncated to 8 bits, so each position has a value that can be checked.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7);
  Loaded f(data);
  THexDocument& doc = f.doc;
  // The window is 65536 bytes centred on the request: start 100000 - 32768 = 67232, end 132768.
  const uint8_t* p = doc.CacheRange(100000, 16);
  EXPECT_EQ(doc.CacheStart(), 100000 - 32768);
  EXPECT_EQ(doc.CacheLength(), 65536);
  EXPECT_EQ(*p, data[100000]);
  const int64_t loads = doc.CacheLoads();
  const int64_t windowEnd = doc.CacheStart() + doc.CacheLength();
  doc.CacheRange(doc.CacheStart(), 16);  // first byte of the window
  doc.CacheRange(windowEnd - 16, 16);    // line ends on the window's last byte
  EXPECT_EQ(doc.CacheLoads(), loads);
  // A request that would run past the window's end reloads, centred on the new start: windowEnd -
  // 8 - 32768.
  doc.CacheRange(windowEnd - 8, 16);  // the line would cross the end: reload
  EXPECT_EQ(doc.CacheLoads(), loads + 1);
  EXPECT_EQ(doc.CacheStart(), windowEnd - 8 - 32768);
  doc.CacheRange(doc.CacheStart() - 1, 1);  // one byte before the window
  EXPECT_EQ(doc.CacheLoads(), loads + 2);
  // 100 - 32768 is negative, so the start is clamped to 0.
  doc.CacheRange(100, 16);  // never before 0
  EXPECT_EQ(doc.CacheStart(), 0);
  doc.CacheRange(199995, 16);  // near the end: clipped to the data
  EXPECT_EQ(doc.CacheStart(), 199995 - 32768);
  // Start 167227, length cut to 200000 - 167227 = 32773.
  EXPECT_EQ(doc.CacheLength(), 200000 - (199995 - 32768));
  // A request at DataSize yields nullptr, and the count of loads does not rise.
  EXPECT_EQ(doc.CacheRange(200000, 1), nullptr);
  // A single-byte write updates the window; other changes invalidate it.
  doc.WriteByte(199999, 0xEE);
  EXPECT_EQ(doc.ByteAt(199999), 0xEE);
  // Still loads + 4: the reloads for the start at 0 and near the end, then a write that patches
  // the window in place.
  EXPECT_EQ(doc.CacheLoads(), loads + 4);
  doc.InsertBuffer(Bytes{1}, 0);
  // The insert at 0 drops the window; ByteAt then reloads once and reads the byte that moved from
  // 199998 to 199999.
  EXPECT_EQ(doc.ByteAt(199999), data[199998]);
  EXPECT_EQ(doc.CacheLoads(), loads + 5);
}

// ---- interface errors, lines, markers ----

TEST(HexDocumentInterface, ErrorMessages) {
  Loaded f({1, 2, 3});
  THexDocument& doc = f.doc;
  // Selection ends must lie in 0..DataSize-1; position 3 of a 3-byte document is rejected.
  EXPECT_EQ(ErrorOf([&] { doc.SetSelStart(3); }), "Invalid SelStart");
  EXPECT_EQ(ErrorOf([&] { doc.SetSelStart(-1); }), "Invalid SelStart");
  EXPECT_EQ(ErrorOf([&] { doc.SetSelEnd(3); }), "Invalid SelEnd");
  EXPECT_EQ(ErrorOf([&] { doc.BufferFromFile(3, 1); }), "Invalid BufferFromFile argument");
  // Marker indices 10 and -1 are rejected, while 3 and 4 are accepted below.
  EXPECT_EQ(ErrorOf([&] { doc.SetMarker(10, 0); }), "SetMarker : Invalid marker index");
  EXPECT_EQ(ErrorOf([&] { doc.SetMarker(-1, 0); }), "SetMarker : Invalid marker index");
  EXPECT_EQ(ErrorOf([&] { doc.SetLineLengths({3, 0}); }), "Invalid Line Length argument");
  EXPECT_EQ(ErrorOf([&] { doc.SetLineLengths({17}); }), "Invalid Line Length argument");
  // Bytes per line must lie in 1..256.
  EXPECT_EQ(ErrorOf([&] { doc.SetBytesPerLine(0); }), "Invalid BytesPerLine argument");
  EXPECT_EQ(ErrorOf([&] { doc.SetBytesPerLine(257); }), "Invalid BytesPerLine argument");
  EXPECT_EQ(ErrorOf([&] { doc.SetBytesPerLine(256); }), "(no error)");
  // The start must lie inside the data, but the length is clipped: (1, 100) returns the last two
  // bytes.
  EXPECT_EQ(doc.BufferFromFile(1, 100), (Bytes{2, 3}));
  doc.SetSelStart(1);
  doc.SetSelEnd(2);
  EXPECT_EQ(doc.SelCount(), 2);
}

TEST(HexDocumentInterface, SeekStrictAndClamped) {
  Loaded f({1, 2, 3, 4});
  THexDocument& doc = f.doc;
  // Seek rejects targets outside 0..3 for four bytes: 3 + 1 = 4 fails, and soFromEnd with -4 lands
  // on 0.
  EXPECT_TRUE(doc.Seek(2, soFromBeginning));
  EXPECT_TRUE(doc.Seek(1, soFromCurrent));
  EXPECT_EQ(doc.GetCursorPos(), 3);
  EXPECT_FALSE(doc.Seek(1, soFromCurrent));
  EXPECT_TRUE(doc.Seek(-4, soFromEnd));
  EXPECT_EQ(doc.GetCursorPos(), 0);
  // SeekClamped pins the target to the first or last byte instead of failing.
  doc.SeekClamped(100, soFromCurrent);
  EXPECT_EQ(doc.GetCursorPos(), 3);
  doc.SeekClamped(-100, soFromCurrent);
  EXPECT_EQ(doc.GetCursorPos(), 0);
}

TEST(HexDocumentInterface, VariableLineLengths) {
  Loaded f(Bytes(100, 0));
  THexDocument& doc = f.doc;
  doc.SetLineLengths({3, 16, 1});
  EXPECT_TRUE(doc.VariableLines());
  EXPECT_EQ(doc.LineStart(1), 3);
  EXPECT_EQ(doc.LineStart(3), 20);
  EXPECT_EQ(doc.LineStart(4), 36);  // beyond the table: lines of BytesPerLine
  EXPECT_EQ(doc.LineLength(0), 3);
  EXPECT_EQ(doc.LineLength(2), 1);
  EXPECT_EQ(doc.LineLength(5), 16);
  // Every position must fall inside the line LineOf reports for it.
  for (int64_t pos = 0; pos < 100; ++pos) {
    const int64_t line = doc.LineOf(pos);
    ASSERT_GE(pos, doc.LineStart(line));
    ASSERT_LT(pos, doc.LineStart(line) + doc.LineLength(line));
  }
  doc.SetCaret(50, false, 0);
  doc.Select(40, 60);
  doc.SetBytesPerLine(32);  // ends variable lengths, keeps caret and selection
  EXPECT_FALSE(doc.VariableLines());
  EXPECT_EQ(doc.GetCursorPos(), 50);
  // Selection 40..60 inclusive counts 21 bytes.
  EXPECT_EQ(doc.SelCount(), 21);
  doc.SetMarker(3, 2);
  EXPECT_EQ(doc.Marker(3), 2);
  // A marker that was never set reads as -1.
  EXPECT_EQ(doc.Marker(4), -1);
}

TEST(HexDocumentInterface, OnChangeFollowsEveryStateChange) {
  Loaded f({1, 2});
  int calls = 0;
  f.doc.OnChange = [&] { ++calls; };
  // The counter is reset before each action, so each check shows that the caret move, the write
  // and the undo each fired OnChange on their own.
  f.doc.SetCaret(1, false, 0);
  EXPECT_GT(calls, 0);
  calls = 0;
  f.doc.WriteByte(0, 3);
  EXPECT_GT(calls, 0);
  calls = 0;
  f.doc.Undo();
  EXPECT_GT(calls, 0);
}

}  // namespace
}  // namespace hv
