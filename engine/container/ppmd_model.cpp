/*
 * Compresses and decompresses one block with a PPM context model of variant G, whose statistics
 * drive a carry-less range coder. Impl holds all state: a sub-allocator of 12-byte units addressed
 * by 32-bit offsets from `base`, the context tree with its current contexts, the binary and
 * secondary escape tables, and the coder registers. Encoding and decoding follow the same steps
 * for each byte. EncodeSymbol or DecodeSymbol codes it in the current context, escaping to shorter
 * suffixes with the symbols already seen masked, and then NextContext grows the tree and picks the
 * next context. Both sides must make identical updates for their streams to agree. Each block
 * starts from a fresh model sized by its four-byte header, and an escape past the root marks the
 * end of data.
 */
#include "engine/container/ppmd_model.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace hv {
namespace {

#if defined(__GNUC__)
// may_alias lets State and Context be read through pointers into the byte pool, and a Context's
// fields be read as a State, without type-based alias optimization reordering those accesses.
#define HV_PPMD_ALIAS __attribute__((__may_alias__))
#define HV_PPMD_INLINE inline __attribute__((always_inline))
#else
#define HV_PPMD_ALIAS
#define HV_PPMD_INLINE inline
#endif

// One unit holds one Context or two States.
constexpr uint32_t kUnitSize = 12;
// The number of free-block size classes, from 1 up to 128 units.
constexpr unsigned kNumIndexes = 38;
constexpr unsigned kMaxOrderLimit = 16;
// A state whose frequency passes this value makes Rescale halve its context.
constexpr unsigned kMaxFreq = 124;
constexpr unsigned kIntBits = 7;
constexpr unsigned kPeriodBits = 7;
constexpr unsigned kTotBits = kIntBits + kPeriodBits;
constexpr unsigned kInterval = 1u << kIntBits;
// Binary-context probabilities are held in 14 bits, against a total of 16384.
constexpr unsigned kBinScale = 1u << kTotBits;
// The coder emits a byte once the top 8 bits of low and low + range agree; kBot is the smallest
// range allowed before it forces that.
constexpr uint32_t kTop = 1u << 24;
constexpr uint32_t kBot = 1u << 15;
// The heap starts one unit into the pool, so that reference 0 means "none".
constexpr uint32_t kHeapStart = kUnitSize;
// Units held back at the bottom of the heap and handed out only when the rest is used up.
constexpr uint32_t kReserveUnits = 128 * 128;

constexpr uint16_t kInitBinEsc[16] = {0x3CDD, 0x1F3F, 0x59BF, 0x48F3, 0x5FFB, 0x5545,
                                      0x63D1, 0x5D9D, 0x64A1, 0x5ABC, 0x6632, 0x6051,
                                      0x68F6, 0x549B, 0x6BCA, 0x3AB0};
// Indexed by the top 4 bits of a 14-bit binary probability, so 16 entries cover every value.
constexpr uint8_t kExpEscape[16] = {25, 14, 9, 7, 5, 5, 4, 4, 4, 3, 3, 3, 2, 2, 2, 2};

// A symbol of a context: 6 bytes, two to a unit.
struct HV_PPMD_ALIAS State {
  uint8_t symbol;
  uint8_t freq;
  // The successor offset is kept as two 16-bit halves so that a State stays 6 bytes with 2-byte
  // alignment and two fit in one unit.
  uint16_t successor_low;
  uint16_t successor_high;
};

// A context: one unit. `last` is the number of symbols minus 1. A context with one symbol
// keeps that symbol's state in place of summ_freq and stats. A context with `flags` 1 is
// not yet a real context: it stands for the input position after a symbol seen once, its
// one state holding the symbol that followed there and the next such placeholder.
struct HV_PPMD_ALIAS Context {
  // 255 means all 256 symbols, which only the root starts with.
  uint8_t last;
  uint8_t flags;
  // The total the coder divides by: the state frequencies plus the share left for an escape.
  uint16_t summ_freq;
  // Pool offset of the state array, which takes (last + 2) / 2 units.
  uint32_t stats;
  // 0 at the root, which has no suffix.
  uint32_t suffix;
};
static_assert(sizeof(State) == 6 && sizeof(Context) == kUnitSize);

// Secondary escape estimation context.
struct See {
  uint16_t summ;
  uint8_t shift;
  uint8_t count;

  // Takes summ >> shift as the escape scale and subtracts it, so the sum ages; e.g. summ 400 with
  // shift 3 gives 50 and leaves 350. The result is never 0.
  unsigned GetMean() {
    unsigned r = summ >> shift;
    summ = static_cast<uint16_t>(summ - r);
    // Variant G keeps only the low 10 bits of the mean (it shows on binary data such as
    // pictures, where the escape sums grow large).
    r &= 0x3FF;
    return r + (r == 0);
  }
  void Update() {
    // Counts down the successes; at zero the sum doubles and the period lengthens, e.g. shift 3
    // sets count 24 and moves to shift 4. It stops at kPeriodBits.
    if (shift < kPeriodBits && --count == 0) {
      summ = static_cast<uint16_t>(summ * 2);
      count = static_cast<uint8_t>(3 << shift++);
    }
  }
};

HV_PPMD_INLINE uint32_t Successor(const State* s) {
  return s->successor_low | (static_cast<uint32_t>(s->successor_high) << 16);
}
HV_PPMD_INLINE void SetSuccessor(State* s, uint32_t v) {
  s->successor_low = static_cast<uint16_t>(v);
  s->successor_high = static_cast<uint16_t>(v >> 16);
}
HV_PPMD_INLINE State* OneState(Context* c) {
  return reinterpret_cast<State*>(&c->summ_freq);
}
HV_PPMD_INLINE void SwapStates(State* a, State* b) {
  State t = *a;
  *a = *b;
  *b = t;
}
HV_PPMD_INLINE unsigned NumStates(const Context* c) {
  // A placeholder reports 0 states, so it is never coded as a one-state context.
  return c->flags ? 0u : c->last + 1u;
}

struct Tables {
  uint8_t indx2units[kNumIndexes];
  uint8_t units2indx[128];
  uint8_t ns2indx[256];
  uint8_t ns2bsindx[256];

  Tables() {
    unsigned i = 0;
    // The sizes run 1..4, 6..12 in steps of 2, 15..24 in steps of 3, then 28..128 in steps of 4.
    for (unsigned k = 0; k < 4; ++k) indx2units[i++] = static_cast<uint8_t>(1 + k);
    for (unsigned k = 0; k < 4; ++k) indx2units[i++] = static_cast<uint8_t>(6 + 2 * k);
    for (unsigned k = 0; k < 4; ++k) indx2units[i++] = static_cast<uint8_t>(15 + 3 * k);
    for (unsigned k = 0; i < kNumIndexes; ++k) indx2units[i++] = static_cast<uint8_t>(28 + 4 * k);
    i = 0;
    for (unsigned k = 0; k < 128; ++k) {
      // Each count maps to the smallest class that holds it, e.g. 5 units to index 4, whose blocks
      // are 6 units.
      if (indx2units[i] < k + 1) ++i;
      units2indx[k] = static_cast<uint8_t>(i);
    }
    // Binary-context class of the suffix's symbol count (minus 1), doubled to leave bit 0
    // for the previous-success flag.
    for (unsigned n = 0; n < 256; ++n) {
      // E.g. a suffix with 3 symbols (last 2) gives column 4, or 5 after a success.
      ns2bsindx[n] = static_cast<uint8_t>(n < 6 ? 2 * n : (n < 50 ? 12 : 14));
    }
    // Escape estimation class of the number of symbols not masked (minus 1).
    for (unsigned n = 0; n < 256; ++n) {
      // E.g. 20 gives 8 + (8 >> 2) = 10, and 255 gives 42, the last of the 43 rows of `see`.
      ns2indx[n] = static_cast<uint8_t>(n < 4    ? n
                                        : n < 12 ? 4 + ((n - 4) >> 1)
                                        : n < 44 ? 8 + ((n - 12) >> 2)
                                                 : 16 + ((n - 44) >> 3));
    }
  }
};

const Tables& GetTables() {
  // A function-local static is built once, on first use, even with several threads.
  static const Tables tables;
  return tables;
}

// Zero-filled memory for the model pool. The model reaches all over a pool of tens of
// megabytes, so on Linux it asks for huge pages to spare the address translation misses.
class PoolMemory {
 public:
  PoolMemory() = default;
  explicit PoolMemory(size_t size) {
#if defined(__linux__)
    constexpr size_t kHuge = size_t{2} << 20;
    // Rounds up to whole 2 MiB pages with at least one page to spare, so the data can slide to a
    // page boundary. E.g. a 1 MiB pool of 1048600 bytes maps 4194304.
    mapped_size_ = (size + 2 * kHuge - 1) / kHuge * kHuge;
    void* p =
        mmap(nullptr, mapped_size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    mapped_ = static_cast<uint8_t*>(p);
    const uintptr_t at = reinterpret_cast<uintptr_t>(mapped_);
    // The distance to the next 2 MiB boundary, or 0 when the mapping is already aligned.
    data_ = mapped_ + ((kHuge - at % kHuge) % kHuge);
    // Only a hint; the result is not checked, and the pages are zero-filled either way.
    madvise(data_, size, MADV_HUGEPAGE);
#else
    // make_unique of an array value-initializes it, so this memory starts zeroed like the
    // anonymous mapping.
    owned_ = std::make_unique<uint8_t[]>(size);
    data_ = owned_.get();
#endif
  }
  ~PoolMemory() {
    Release();
  }
  PoolMemory(const PoolMemory&) = delete;
  PoolMemory& operator=(const PoolMemory&) = delete;
  // Frees its own memory first and leaves the source empty, so the source's destructor releases
  // nothing.
  PoolMemory& operator=(PoolMemory&& other) noexcept {
    if (this != &other) {
      Release();
      data_ = std::exchange(other.data_, nullptr);
#if defined(__linux__)
      mapped_ = std::exchange(other.mapped_, nullptr);
      mapped_size_ = std::exchange(other.mapped_size_, 0);
#else
      owned_ = std::move(other.owned_);
#endif
    }
    return *this;
  }
  uint8_t* data() const {
    return data_;
  }

 private:
  void Release() {
#if defined(__linux__)
    if (mapped_) munmap(mapped_, mapped_size_);
    mapped_ = nullptr;
#else
    owned_.reset();
#endif
    data_ = nullptr;
  }

  uint8_t* data_ = nullptr;
#if defined(__linux__)
  uint8_t* mapped_ = nullptr;
  size_t mapped_size_ = 0;
#else
  std::unique_ptr<uint8_t[]> owned_;
#endif
};

}  // namespace

struct TPpmdModel::Impl {
  const Tables& t = GetTables();

  // Memory pool.
  PoolMemory pool;
  // Heap bytes, excluding the head offset and the extra unit mapped around them.
  uint32_t pool_size = 0;
  uint8_t* base = nullptr;
  // The free gap lies between lo_unit and hi_unit: state arrays are taken upward from lo_unit and
  // contexts downward from hi_unit.
  uint32_t lo_unit = 0;
  uint32_t hi_unit = 0;
  uint32_t reserve = 0;  // start of the held-back units, 0 once handed out
  // Head offset of each size class's free list, 0 when empty; each free block holds the next
  // offset in its first 4 bytes.
  uint32_t free_list[kNumIndexes] = {};

  // Model.
  Context* min_context = nullptr;
  // The context coding started in for this byte; the contexts from it down to, but not including,
  // min_context were escaped from, and UpdateModel adds the symbol to them.
  Context* med_context = nullptr;
  // The deepest context, which may be a placeholder (flags 1).
  Context* max_context = nullptr;
  // The state just coded; null after an escape.
  State* found_state = nullptr;
  // How many orders the current context lies below the deepest; at 0 the model is at full order.
  int order_fall = 0;
  // Set from a binary escape; becomes part of the starting total when a one-state context gains a
  // second state.
  unsigned init_esc = 0;
  unsigned prev_success = 0;
  unsigned max_order = 0;
  // The `last` of the context escaped from; a suffix with the same `last` is skipped.
  uint8_t last_mask = 0;
  // The mark that char_mask entries must equal to count as masked; raising it unmasks everything
  // without clearing the array.
  uint8_t esc_count = 1;
  uint8_t char_mask[256] = {};
  uint16_t bin_summ[128][16] = {};
  See see[43][8] = {};
  // Used at the root, where no secondary estimate is kept.
  See dummy_see = {};

  // Range coder.
  uint32_t low = 0;
  uint32_t range = 0;
  uint32_t code = 0;

  // ---- references ----
  uint32_t Ref(const void* ptr) const {
    // Offsets fit 32 bits, since the pool is at most 256 MiB plus two units.
    return static_cast<uint32_t>(static_cast<const uint8_t*>(ptr) - base);
  }
  Context* Ctx(uint32_t ref) const { return reinterpret_cast<Context*>(base + ref); }
  Context* CtxOrNull(uint32_t ref) const { return ref ? Ctx(ref) : nullptr; }
  State* Stats(const Context* c) const { return reinterpret_cast<State*>(base + c->stats); }
  Context* Suffix(const Context* c) const { return CtxOrNull(c->suffix); }
  unsigned I2U(unsigned indx) const { return t.indx2units[indx]; }
  // Valid for 1..128 units.
  unsigned U2I(unsigned nu) const { return t.units2indx[nu - 1]; }
  uint32_t I2B(unsigned indx) const { return I2U(indx) * kUnitSize; }

  // ---- sub-allocator ----
  void AllocatePool(uint32_t size) {
    // The same size is reused as it stands, since StartModel rebuilds all of its contents anyway.
    if (pool.data() && pool_size == size) return;
    // The old pool is released before the new one is mapped, so both are never held at once.
    pool = PoolMemory();
    pool_size = 0;
    base = nullptr;
    pool = PoolMemory(size_t{kHeapStart} + size + kUnitSize);
    pool_size = size;
    base = pool.data();
  }

  void InitAllocator() {
    std::memset(free_list, 0, sizeof(free_list));
    // The end of the last whole unit; e.g. a 1 MiB pool gives 12 + 12 * 87381 = 1048584.
    hi_unit = kHeapStart + kUnitSize * (pool_size / kUnitSize);
    reserve = kHeapStart;
    // Ordinary allocation starts above the reserve of 16384 units (196608 bytes), so the reserve
    // is untouched until the gap closes.
    lo_unit = kHeapStart + kReserveUnits * kUnitSize;
  }

  // Pushes the block onto its class's list; memcpy writes the link without alignment or aliasing
  // concerns.
  void InsertNode(uint32_t node, unsigned indx) {
    std::memcpy(base + node, &free_list[indx], 4);
    free_list[indx] = node;
  }
  uint32_t RemoveNode(unsigned indx) {
    const uint32_t node = free_list[indx];
    std::memcpy(&free_list[indx], base + node, 4);
    return node;
  }

  // Returns the tail beyond the new size to the free lists. E.g. a 128-unit block cut to 6 units
  // leaves 122, which has no class: 120 units go to index 35, and the last 2 go to index 1.
  void SplitBlock(uint32_t p, unsigned old_indx, unsigned new_indx) {
    p += I2B(new_indx);
    unsigned diff = I2U(old_indx) - I2U(new_indx);
    const unsigned i = U2I(diff);
    if (I2U(i) != diff) {
      InsertNode(p, i - 1);
      p += I2B(i - 1);
      diff -= I2U(i - 1);
    }
    InsertNode(p, U2I(diff));
  }

  // Returns the reference of `nu` free units, or 0 when the pool is used up.
  uint32_t AllocUnits(unsigned nu) {
    const unsigned indx = U2I(nu);
    if (free_list[indx] != 0) return RemoveNode(indx);
    const uint32_t bytes = I2B(indx);
    if (bytes <= hi_unit - lo_unit) {
      const uint32_t block = lo_unit;
      lo_unit += bytes;
      return block;
    }
    if (reserve != 0) {
      uint32_t p = reserve;
      for (unsigned i = 0; i < 128; ++i, p += 128 * kUnitSize) InsertNode(p, kNumIndexes - 1);
      reserve = 0;
    }
    for (unsigned i = indx + 1; i < kNumIndexes; ++i) {
      if (free_list[i] != 0) {
        const uint32_t block = RemoveNode(i);
        SplitBlock(block, i, indx);
        return block;
      }
    }
    return 0;
  }

  uint32_t AllocContext() {
    // Contexts come from the top of the gap while it lasts; after that they take a one-unit block
    // like anything else.
    if (hi_unit != lo_unit) return hi_unit -= kUnitSize;
    return AllocUnits(1);
  }

  uint32_t ExpandUnits(uint32_t old_ref, unsigned old_nu) {
    const unsigned i0 = U2I(old_nu);
    const unsigned i1 = U2I(old_nu + 1);
    // E.g. 5 states' worth of 5 units grows to 6 inside the same 6-unit block, so nothing moves.
    if (i0 == i1) return old_ref;
    // On failure this returns 0 and the old block stays allocated and unchanged.
    const uint32_t ref = AllocUnits(old_nu + 1);
    if (ref != 0) {
      std::memcpy(base + ref, base + old_ref, I2B(i0));
      InsertNode(old_ref, i0);
    }
    return ref;
  }

  uint32_t ShrinkUnits(uint32_t old_ref, unsigned old_nu, unsigned new_nu) {
    const unsigned i0 = U2I(old_nu);
    const unsigned i1 = U2I(new_nu);
    if (i0 == i1) return old_ref;
    // Moves to a free block of the smaller class when one exists; otherwise it splits the tail off
    // in place.
    if (free_list[i1] != 0) {
      const uint32_t ref = RemoveNode(i1);
      std::memcpy(base + ref, base + old_ref, I2B(i1));
      InsertNode(old_ref, i0);
      return ref;
    }
    SplitBlock(old_ref, i0, i1);
    return old_ref;
  }

  void FreeUnits(uint32_t ref, unsigned nu) { InsertNode(ref, U2I(nu)); }

  Context* NewContext() {
    const uint32_t ref = AllocContext();
    if (ref == 0) return nullptr;
    Context* c = Ctx(ref);
    c->last = 0;
    c->flags = 0;
    c->suffix = 0;
    return c;
  }

  // A new one-state context below `suffix`, reached from `suffix_state`.
  Context* NewChild(Context* suffix, State* suffix_state, const State* first) {
    const uint32_t ref = AllocContext();
    if (ref == 0) return nullptr;
    Context* c = Ctx(ref);
    c->last = 0;
    c->flags = 0;
    c->suffix = Ref(suffix);
    // Links the suffix's state to the new context before it is filled in.
    SetSuccessor(suffix_state, ref);
    if (first) *OneState(c) = *first;
    return c;
  }

  // ---- model ----
  // The state of `symbol` in a context of several states; null when it is missing, which
  // happens only in a model that has dropped states on rescaling.
  State* FindState(Context* c, unsigned symbol) const {
    // A linear scan of the states, which are kept roughly sorted by frequency.
    State* s = Stats(c);
    for (unsigned i = 0; i <= c->last; ++i, ++s) {
      if (s->symbol == symbol) return s;
    }
    return nullptr;
  }

  void ClearMask() {
    esc_count = 1;
    std::memset(char_mask, 0, sizeof(char_mask));
  }

  void RestartModel() {
    InitAllocator();
    std::memset(char_mask, 0, sizeof(char_mask));
    prev_success = 0;
    order_fall = 1;

    Context* root = NewContext();
    root->last = 255;
    // 256 states of frequency 1 plus 1 for the escape.
    root->summ_freq = 257;
    root->stats = AllocUnits(256 / 2);
    State* states = Stats(root);
    for (unsigned i = 0; i < 256; ++i) {
      states[i].symbol = static_cast<uint8_t>(i);
      states[i].freq = 1;
      SetSuccessor(&states[i], 0);
    }
    // The model starts as if a run of zero bytes had been seen: a chain of one-state contexts
    // of orders 1 .. max_order above the root, the last one a placeholder.
    max_context = root;
    State* state = states;
    for (unsigned i = 1;; ++i) {
      max_context = NewChild(max_context, state, nullptr);
      if (i == max_order) break;
      state = OneState(max_context);
      state->symbol = 0;
      state->freq = 1;
    }
    max_context->flags = 1;
    med_context = min_context = Suffix(max_context);

    for (unsigned i = 0; i < 128; ++i) {
      for (unsigned k = 0; k < 16; ++k) {
        // Each column's initial value shrinks with the row, by kInitBinEsc[k] / (row + 2).
        bin_summ[i][k] = static_cast<uint16_t>(kBinScale - kInitBinEsc[k] / (i + 2));
      }
    }
    for (unsigned i = 0; i < 43; ++i) {
      for (unsigned k = 0; k < 8; ++k) {
        See& s = see[i][k];
        s.shift = kPeriodBits - 4;
        // E.g. row 0 starts at 10 << 3 = 80, and each later row adds 32.
        s.summ = static_cast<uint16_t>((4 * i + 10) << s.shift);
        s.count = 3;
      }
    }
  }

  void StartModel(unsigned order) {
    max_order = order;
    esc_count = 1;
    init_esc = 0;
    last_mask = 0;
    found_state = nullptr;
    // shift at kPeriodBits makes Update leave it unchanged.
    dummy_see.shift = kPeriodBits;
    dummy_see.summ = 0;
    dummy_see.count = 0;
    RestartModel();
  }

  // Turns the placeholder successor of the found state into real contexts: one for each
  // state of the suffix chain that still leads to the placeholder.
  bool MakeRoot(unsigned skip_count, State* state) {
    // Starting from the current context, collects the states of the coded symbol whose successor
    // is still the placeholder, up to the first state that leads elsewhere, where the new contexts
    // hang. skip_count 0 includes found_state itself, and 2 starts from the suffix.
    Context* c = min_context;
    const uint32_t up_branch = Successor(found_state);
    State* ps[kMaxOrderLimit + 2];
    unsigned n = 0;
    bool walk = true;

    if (skip_count == 0) {
      ps[n++] = found_state;
      if (!c->suffix) walk = false;
    } else if (skip_count == 2) {
      c = Suffix(c);
      if (!c) return false;
    }
    if (walk && !state && !c->suffix) walk = false;
    if (walk && state) {
      c = Suffix(c);
      if (Successor(state) != up_branch) {
        c = Ctx(Successor(state));
        walk = false;
      } else {
        ps[n++] = state;
        if (!c->suffix) walk = false;
      }
    }
    if (walk) {
      const uint8_t symbol = found_state->symbol;
      do {
        c = Suffix(c);
        State* s;
        if (NumStates(c) != 1) {
          s = FindState(c, symbol);
          if (!s) return false;
        } else {
          s = OneState(c);
        }
        if (Successor(s) != up_branch) {
          c = Ctx(Successor(s));
          break;
        }
        // More states than the deepest chain can hold is treated as a broken model.
        if (n == kMaxOrderLimit + 2) return false;
        ps[n++] = s;
      } while (c->suffix);
    }

    Context* upc = Ctx(up_branch);
    State* up_state = OneState(upc);
    if (NumStates(c) != 1) {
      State* s = FindState(c, up_state->symbol);
      if (!s) return false;
      const int cf = s->freq - 1;
      const int s0 = c->summ_freq - c->last - 1 - cf;
      // Derives the new symbol's frequency from its share in the parent. E.g. cf 3 against s0 10
      // gives 2, since 6 <= 10 and 15 > 10; cf 9 against s0 10 gives 1 + 47 / 20 = 3.
      if (2 * cf <= s0) {
        up_state->freq = static_cast<uint8_t>(5 * cf > s0 ? 2 : 1);
      } else {
        // s0 > 0 in any model reached by coding; guard the division anyway.
        const int d = std::max(s0, 1);
        up_state->freq = static_cast<uint8_t>(1 + (2 * cf + 3 * d - 1) / (2 * d));
      }
    } else {
      up_state->freq = OneState(c)->freq;
    }

    // Builds the chain from the shortest context upward, each new one a child of the last.
    while (n != 0) {
      c = NewChild(c, ps[--n], up_state);
      if (!c) return false;
    }
    // At full order the placeholder itself becomes the deepest real context, with one state.
    if (order_fall == 0) {
      upc->last = 0;
      upc->flags = 0;
      upc->suffix = Ref(c);
    }
    return true;
  }

  // Returns false when the model ran out of memory and was restarted.
  bool UpdateModel() {
    // A copy, because the swaps and moves below can shift the states that found_state points into.
    const State fs = *found_state;
    State* state = nullptr;

    // Only a rare symbol also gets its count raised in the suffix context, and a one-state suffix
    // stops at 32.
    if (fs.freq < kMaxFreq / 4 && min_context->suffix) {
      Context* c = Suffix(min_context);
#if defined(__GNUC__)
      __builtin_prefetch(base + c->stats);
#endif
      if (NumStates(c) != 1) {
        state = FindState(c, fs.symbol);
        if (!state) return Restart();
        if (state != Stats(c)) {
          // Moves the state one place forward when it has caught up, keeping frequent states early
          // in the scan.
          if (state[0].freq >= state[-1].freq) {
            SwapStates(&state[0], &state[-1]);
            --state;
          }
        }
        if (state->freq < 7 * kMaxFreq / 8) {
          state->freq += 2;
          c->summ_freq += 2;
        }
      } else {
        state = OneState(c);
        if (state->freq < 32) state->freq++;
      }
    }

    uint32_t successor;
    unsigned skip_count = 0;
    if (order_fall == 0) {
      if (!MakeRoot(2, nullptr)) return Restart();
      // The successor was turned into a real context, and coding continues in it.
      min_context = med_context = Ctx(Successor(&fs));
      return true;
    }
    // The next byte reaches full order again, so it reuses the coded state's successor instead of
    // a new placeholder.
    if (--order_fall == 0) {
      successor = Successor(&fs);
      skip_count = 1;
    } else {
      Context* s = NewContext();
      if (!s) return Restart();
      // A new placeholder to stand for the position after this byte.
      s->flags = 1;
      successor = Ref(s);
    }

    // The previous placeholder records which byte followed it and where that leads.
    if (max_context->flags == 1) {
      State* one = OneState(max_context);
      one->symbol = fs.symbol;
      SetSuccessor(one, successor);
    }

    const unsigned min_num = NumStates(min_context);
    // The total of the coded context apart from this symbol, counting each state as frequency
    // minus 1.
    const int s0 = min_context->summ_freq - static_cast<int>(min_num) - (fs.freq - 1);

    for (Context* c = med_context; c != min_context; c = Suffix(c)) {
      const unsigned num = NumStates(c);
      if (num >= 256) return Restart();  // only in a model broken by corrupt input
      if (num != 1) {
        // An even count means the state array fills its units exactly, e.g. 4 states in 2 units,
        // so it needs one more unit.
        if ((num & 1) == 0) {
          c->stats = ExpandUnits(c->stats, num >> 1);
          if (c->stats == 0) return Restart();
        }
        if (4 * num <= min_num && c->summ_freq <= 8 * num) c->summ_freq += 2;
        if (2 * num < min_num) c->summ_freq++;
      } else {
        const uint32_t ref = AllocUnits(1);
        if (ref == 0) return Restart();
        State* states = reinterpret_cast<State*>(base + ref);
        states[0] = *OneState(c);
        c->stats = ref;
        // Doubles the lone state's frequency for a count of 29 or less, else sets it to 120.
        if (states[0].freq < kMaxFreq / 4 - 1) {
          states[0].freq = static_cast<uint8_t>(states[0].freq * 2);
        } else {
          states[0].freq = kMaxFreq - 4;
        }
        c->summ_freq = static_cast<uint16_t>(states[0].freq + init_esc + (min_num > 3));
      }

      // Gives the new state a frequency by its share in the context that coded it. E.g. fs.freq 1,
      // summ_freq 10 and s0 20 give cf 32 and sf 30: 32 > 30 yields 2, and the sum gains 3.
      const uint32_t cf = 2u * fs.freq * (c->summ_freq + 6u);
      const uint32_t sf = static_cast<uint32_t>(s0) + c->summ_freq;
      unsigned freq;
      if (cf < 6 * sf) {
        freq = cf >= 4 * sf ? 3 : (cf > sf ? 2 : 1);
        c->summ_freq += 3;
      } else {
        freq = cf >= 15 * sf ? 7 : (cf >= 12 * sf ? 6 : (cf >= 9 * sf ? 5 : 4));
        c->summ_freq = static_cast<uint16_t>(c->summ_freq + freq);
      }
      State* ns = Stats(c) + num;
      SetSuccessor(ns, successor);
      ns->symbol = fs.symbol;
      ns->freq = static_cast<uint8_t>(freq);
      c->last = static_cast<uint8_t>(num);
    }

    // With a successor, coding moves into it, after making it real if it is a placeholder; without
    // one, the state gets the new successor and the model falls one order further.
    if (Successor(&fs) != 0) {
      if (Ctx(Successor(&fs))->flags == 1 && !MakeRoot(skip_count, state)) return Restart();
      min_context = Ctx(Successor(found_state));
    } else {
      SetSuccessor(found_state, successor);
      order_fall++;
    }
    med_context = min_context;
    max_context = Ctx(successor);
    return true;
  }

  // esc_count 0 makes NextContext clear the mask; false tells UpdateModel's caller that the tree
  // was rebuilt.
  bool Restart() {
    RestartModel();
    esc_count = 0;
    return false;
  }

  // Halves every frequency, rounding up when order_fall is not 0, and keeps the states sorted by
  // insertion. It then drops the trailing zero-frequency states and rebuilds summ_freq from the
  // new sum plus half the old escape share.
  void Rescale(Context* mc) {
    State* states = Stats(mc);
    const unsigned n = mc->last + 1u;
    found_state->freq += 4;
    int esc_freq = mc->summ_freq + 4;
    const unsigned adder = order_fall != 0;
    unsigned sum = 0;
    for (unsigned i = 0; i < n; ++i) {
      esc_freq -= states[i].freq;
      states[i].freq = static_cast<uint8_t>((states[i].freq + adder) >> 1);
      sum += states[i].freq;
      if (i > 0 && states[i].freq > states[i - 1].freq) {
        const State tmp = states[i];
        unsigned j = i - 1;
        while (j > 0 && tmp.freq > states[j - 1].freq) --j;
        std::memmove(&states[j + 1], &states[j], sizeof(State) * (i - j));
        states[j] = tmp;
      }
    }
    if (states[n - 1].freq == 0) {
      unsigned num_zeros = 1;
      while (num_zeros < n && states[n - 1 - num_zeros].freq == 0) num_zeros++;
      esc_freq += static_cast<int>(num_zeros);
      mc->last = static_cast<uint8_t>(mc->last - num_zeros);
      // With one state left, the array is freed and the state moves into the context, its
      // frequency halved once per halving of the escape share.
      if (mc->last == 0) {
        State tmp = states[0];
        do {
          tmp.freq = static_cast<uint8_t>((tmp.freq + 1) >> 1);
          esc_freq >>= 1;
        } while (esc_freq > 1);
        FreeUnits(mc->stats, (n + 1) >> 1);
        found_state = OneState(mc);
        *found_state = tmp;
        return;
      }
      const unsigned n0 = (n + 1) >> 1;
      const unsigned n1 = (mc->last + 2u) >> 1;
      if (n0 != n1) mc->stats = ShrinkUnits(mc->stats, n0, n1);
    }
    mc->summ_freq = static_cast<uint16_t>(sum + ((esc_freq + 1) >> 1));
    found_state = Stats(mc);
  }

  void Update1(Context* mc, State* s) {
    s->freq += 4;
    mc->summ_freq += 4;
    if (s[0].freq > s[-1].freq) {
      SwapStates(&s[0], &s[-1]);
      found_state = &s[-1];
      if (s[-1].freq > kMaxFreq) Rescale(mc);
    } else {
      found_state = s;
    }
  }

  void Update1First(Context* mc, State* s) {
    // Success means the symbol held over half the total before counting, e.g. freq 60 of 100.
    prev_success = 2u * s->freq > mc->summ_freq;
    found_state = s;
    s->freq += 4;
    mc->summ_freq += 4;
    if (s->freq > kMaxFreq) Rescale(mc);
  }

  void Update2(Context* mc, State* s) {
    found_state = s;
    s->freq += 4;
    mc->summ_freq += 4;
    if (s->freq > kMaxFreq) Rescale(mc);
    // A fresh mark value, so the masks set for this byte are ignored by the next one.
    esc_count++;
  }

  uint16_t* BinSumm(Context* mc) {
    const State* s = OneState(mc);
    const Context* suffix = Suffix(mc);
    // Rows are the state frequency minus 1, and columns the suffix's symbol count class plus the
    // previous success bit.
    return &bin_summ[(s->freq - 1) & 0x7F][prev_success + (suffix ? t.ns2bsindx[suffix->last] : 0)];
  }

  // Escape estimation for a context with masked symbols; sets the scale it starts with.
  See* MakeEscFreq(Context* mc, uint32_t* scale) {
    if (mc->last != 255) {
      // diff is the number of unmasked symbols.
      const unsigned diff = static_cast<unsigned>(mc->last) - last_mask;
      const Context* suffix = Suffix(mc);
      const int suffix_last = suffix ? suffix->last : 0;
      // The row comes from the unmasked count. The column bits are set by a suffix with more new
      // symbols than diff, a low total per state, and more masked than unmasked symbols.
      See* s = &see[t.ns2indx[(diff - 1) & 0xFF]]
                   [(static_cast<int>(diff) < suffix_last - mc->last) +
                    2 * (mc->summ_freq < 11 * NumStates(mc)) + 4 * (last_mask + 1u > diff)];
      *scale = s->GetMean();
      return s;
    }
    *scale = 1;
    return &dummy_see;
  }

  // Moves from the found state to the next context. Returns false after a restart.
  void NextContext() {
    const uint32_t succ = Successor(found_state);
    // At full order and with a real successor, coding moves down without any update; otherwise the
    // tree is grown.
    if (order_fall == 0 && succ != 0 && Ctx(succ)->flags == 0) {
      min_context = med_context = Ctx(succ);
    } else {
      UpdateModel();
      if (esc_count == 0) ClearMask();
    }
  }

  // Starts loading the context the coded state leads to, which the next step reads.
  // Also starts loading the suffix of the current context, which the model update reads.
  HV_PPMD_INLINE void PrefetchSuccessor(const State* s) const {
#if defined(__GNUC__)
    __builtin_prefetch(base + Successor(s));
    __builtin_prefetch(base + min_context->suffix);
#endif
  }

  // ---- encoder ----
  std::vector<uint8_t>* out = nullptr;

  HV_PPMD_INLINE void EncNormalize() {
    for (;;) {
      // The top byte is final once low and low + range agree on it. When they differ but the range
      // is small, the range is cut to end at the next 2^15 boundary, so no carry can ever reach
      // bytes already written.
      if ((low ^ (low + range)) >= kTop) {
        if (range >= kBot) break;
        range = (0u - low) & (kBot - 1);
      }
      out->push_back(static_cast<uint8_t>(low >> 24));
      range <<= 8;
      low <<= 8;
    }
  }
  HV_PPMD_INLINE void Encode(uint32_t start, uint32_t size, uint32_t total) {
    // E.g. at the root's total of 257, a range of 0xFFFFFFFF becomes 16711935 per count.
    range /= total;
    low += start * range;
    range *= size;
    EncNormalize();
  }

  // Codes `symbol` (or, when -1, the end-of-data symbol). Returns false when it escaped past
  // the root.
  bool EncodeSymbol(int symbol) {
    Context* mc = min_context;
    if (NumStates(mc) != 1) {
      State* s = Stats(mc);
      const uint32_t total = mc->summ_freq;
      if (s->symbol == symbol) {
        PrefetchSuccessor(s);
        Encode(0, s->freq, total);
        Update1First(mc, s);
        return true;
      }
      prev_success = 0;
      uint32_t sum = s->freq;
      for (unsigned i = mc->last; i != 0; --i) {
        if ((++s)->symbol == symbol) {
          PrefetchSuccessor(s);
          Encode(sum, s->freq, total);
          Update1(mc, s);
          return true;
        }
        sum += s->freq;
      }
      // The escape takes the counts after the last state.
      Encode(sum, total - sum, total);
      last_mask = mc->last;
      found_state = nullptr;
      s = Stats(mc);
      // Every symbol of this context is excluded from the suffixes that follow.
      for (unsigned i = 0; i <= mc->last; ++i) char_mask[s[i].symbol] = esc_count;
    } else {
      uint16_t* prob = BinSumm(mc);
      State* s = OneState(mc);
      const uint32_t bs = *prob;
      if (s->symbol == symbol) {
        PrefetchSuccessor(s);
        Encode(0, bs, kBinScale);
        prev_success = 1;
        found_state = s;
        if (s->freq < 128) s->freq++;
        *prob = static_cast<uint16_t>(bs + kInterval - ((bs + 32) >> 7));
        return true;
      }
      Encode(bs, kBinScale - bs, kBinScale);
      prev_success = 0;
      found_state = nullptr;
      last_mask = 0;
      char_mask[s->symbol] = esc_count;
      *prob = static_cast<uint16_t>(bs - ((bs + 32) >> 7));
      init_esc = kExpEscape[*prob >> 10];
    }
    for (;;) {
      do {
        order_fall++;
        mc = Suffix(mc);
        if (!mc) return false;
      } while (mc->last == last_mask);
      min_context = mc;

      uint32_t scale;
      See* see_ctx = MakeEscFreq(mc, &scale);
      State* s = Stats(mc);
      uint32_t total = 0;
      uint32_t low_count = 0;
      State* found = nullptr;
      for (unsigned i = 0; i <= mc->last; ++i, ++s) {
        if (char_mask[s->symbol] == esc_count) continue;
        if (s->symbol == symbol) {
          found = s;
          low_count = total;
        }
        total += s->freq;
      }
      // The total is the secondary escape estimate plus the unmasked frequencies.
      scale += total;
      if (found) {
        PrefetchSuccessor(found);
        Encode(low_count, found->freq, scale);
        see_ctx->Update();
        Update2(mc, found);
        return true;
      }
      Encode(total, scale - total, scale);
      last_mask = mc->last;
      // An escape adds the whole total to the estimate, raising later escape scales.
      see_ctx->summ = static_cast<uint16_t>(see_ctx->summ + scale);
      s = Stats(mc);
      for (unsigned i = 0; i <= mc->last; ++i) char_mask[s[i].symbol] = esc_count;
    }
  }

  // ---- decoder ----
  const uint8_t* in_pos = nullptr;
  const uint8_t* in_end = nullptr;
  bool in_overrun = false;

  // Past the end it feeds zeros and records the overrun, which the callers check.
  HV_PPMD_INLINE uint8_t ReadByte() {
    if (in_pos < in_end) return *in_pos++;
    in_overrun = true;
    return 0;
  }
  HV_PPMD_INLINE void DecNormalize() {
    for (;;) {
      if ((low ^ (low + range)) >= kTop) {
        if (range >= kBot) break;
        range = (0u - low) & (kBot - 1);
      }
      code = (code << 8) | ReadByte();
      range <<= 8;
      low <<= 8;
    }
  }
  // Returns the count of the next symbol in [0, total), or total or more on corrupt input.
  HV_PPMD_INLINE uint32_t DecodeCount(uint32_t total) {
    range /= total;
    // The position of code inside the current interval, in counts.
    return (code - low) / range;
  }
  HV_PPMD_INLINE void Decode(uint32_t start, uint32_t size) {
    low += start * range;
    range *= size;
    DecNormalize();
  }

  // Decodes one symbol: 0..255, -1 at the end of data, -2 on corrupt input.
  int DecodeSymbol() {
    Context* mc = min_context;
    if (NumStates(mc) != 1) {
      State* s = Stats(mc);
      const uint32_t total = mc->summ_freq;
      const uint32_t count = DecodeCount(total);
      // A count beyond the total only arises from corrupt input.
      if (count >= total) return -2;
      uint32_t hi_cnt = s->freq;
      if (count < hi_cnt) {
        PrefetchSuccessor(s);
        Decode(0, s->freq);
        const int sym = s->symbol;
        Update1First(mc, s);
        return sym;
      }
      prev_success = 0;
      for (unsigned i = mc->last; i != 0; --i) {
        // Adds up frequencies until the sum passes the count; that state owns the count.
        if ((hi_cnt += (++s)->freq) > count) {
          PrefetchSuccessor(s);
          Decode(hi_cnt - s->freq, s->freq);
          const int sym = s->symbol;
          Update1(mc, s);
          return sym;
        }
      }
      Decode(hi_cnt, total - hi_cnt);
      last_mask = mc->last;
      found_state = nullptr;
      s = Stats(mc);
      for (unsigned i = 0; i <= mc->last; ++i) char_mask[s[i].symbol] = esc_count;
    } else {
      uint16_t* prob = BinSumm(mc);
      State* s = OneState(mc);
      const uint32_t bs = *prob;
      const uint32_t count = DecodeCount(kBinScale);
      if (count >= kBinScale) return -2;
      if (count < bs) {
        PrefetchSuccessor(s);
        Decode(0, bs);
        prev_success = 1;
        found_state = s;
        if (s->freq < 128) s->freq++;
        *prob = static_cast<uint16_t>(bs + kInterval - ((bs + 32) >> 7));
        return s->symbol;
      }
      Decode(bs, kBinScale - bs);
      prev_success = 0;
      found_state = nullptr;
      last_mask = 0;
      char_mask[s->symbol] = esc_count;
      *prob = static_cast<uint16_t>(bs - ((bs + 32) >> 7));
      init_esc = kExpEscape[*prob >> 10];
    }
    for (;;) {
      // An overrun in the previous step means the rest is corrupt.
      if (in_overrun) return -2;
      do {
        order_fall++;
        mc = Suffix(mc);
        // An escape past the root is the end-of-data symbol.
        if (!mc) return -1;
      } while (mc->last == last_mask);
      min_context = mc;

      uint32_t scale;
      See* see_ctx = MakeEscFreq(mc, &scale);
      State* ps[256];
      State* s = Stats(mc);
      uint32_t total = 0;
      unsigned n = 0;
      for (unsigned i = 0; i <= mc->last; ++i, ++s) {
        if (char_mask[s->symbol] == esc_count) continue;
        total += s->freq;
        ps[n++] = s;
      }
      scale += total;
      const uint32_t count = DecodeCount(scale);
      if (count >= scale) return -2;
      if (count < total) {
        unsigned k = 0;
        uint32_t hi_cnt = ps[0]->freq;
        while (hi_cnt <= count) hi_cnt += ps[++k]->freq;
        s = ps[k];
        PrefetchSuccessor(s);
        Decode(hi_cnt - s->freq, s->freq);
        see_ctx->Update();
        const int sym = s->symbol;
        Update2(mc, s);
        return sym;
      }
      Decode(total, scale - total);
      last_mask = mc->last;
      see_ctx->summ = static_cast<uint16_t>(see_ctx->summ + scale);
      for (unsigned k = 0; k < n; ++k) char_mask[ps[k]->symbol] = esc_count;
    }
  }
};

TPpmdModel::TPpmdModel() : impl_(std::make_unique<Impl>()) {}
TPpmdModel::~TPpmdModel() = default;

void TPpmdModel::EncodeBlock(std::span<const uint8_t> input, int max_order, int memory_mb,
                             std::vector<uint8_t>& out) {
  // Orders 2..16 and 1..256 MiB; the pool offset and the order both fit what the model handles.
  if (max_order < 2 || max_order > static_cast<int>(kMaxOrderLimit) || memory_mb < 1 ||
      memory_mb > 256) {
    throw std::invalid_argument("PPMd order or memory out of range");
  }
  Impl& m = *impl_;
  const uint32_t word = PpmdParameterWord(max_order, memory_mb);
  // The four-byte header, least significant byte first.
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(word >> (8 * i)));
  m.AllocatePool(static_cast<uint32_t>(memory_mb) << 20);
  m.StartModel(static_cast<unsigned>(max_order));
  m.out = &out;
  m.low = 0;
  m.range = 0xFFFFFFFFu;
  for (const uint8_t byte : input) {
    // Fails only when no context down to the root holds the byte.
    if (!m.EncodeSymbol(byte)) throw std::runtime_error("PPMd symbol cannot be coded");
    m.NextContext();
  }
  // -1 matches no state, so this always escapes past the root, and the false it returns is
  // expected.
  m.EncodeSymbol(-1);
  // Flushes the four bytes of low, which the decoder needs to finish its last interval.
  for (int i = 0; i < 4; ++i) {
    out.push_back(static_cast<uint8_t>(m.low >> 24));
    m.low <<= 8;
  }
  m.out = nullptr;
}

// Returns the byte count, 0 for another variant, or -1 for a short, corrupt or oversized block.
ptrdiff_t TPpmdModel::DecodeBlock(std::span<const uint8_t> block, std::span<uint8_t> out) {
  if (block.size() < 4) return -1;
  const uint32_t word =
      block[0] | (block[1] << 8) | (block[2] << 16) | (static_cast<uint32_t>(block[3]) << 24);
  if (((word >> 12) & 0xF) != 'G' - 'A') return 0;
  // The low 4 bits hold the order minus 1, and the next 8 bits the pool size in MiB minus 1.
  const unsigned max_order = (word & 0xF) + 1;
  const unsigned memory_mb = ((word >> 4) & 0xFF) + 1;
  // The variant's model does not work at order 1 (the order-0 context has no suffix to
  // build successors from); no encoder writes such a block.
  if (max_order < 2) return -1;
  Impl& m = *impl_;
  m.AllocatePool(memory_mb << 20);
  m.StartModel(max_order);
  m.in_pos = block.data() + 4;
  m.in_end = block.data() + block.size();
  m.in_overrun = false;
  m.low = 0;
  m.range = 0xFFFFFFFFu;
  m.code = 0;
  // The decoder primes code with the first four coded bytes, matching the encoder's four-byte
  // flush.
  for (int i = 0; i < 4; ++i) m.code = (m.code << 8) | m.ReadByte();
  if (m.in_overrun) return -1;
  size_t produced = 0;
  for (;;) {
    const int sym = m.DecodeSymbol();
    if (m.in_overrun) return -1;
    if (sym == -1) break;
    // Output that cannot hold every byte is an error, as is a corrupt symbol.
    if (sym < 0 || produced == out.size()) return -1;
    out[produced++] = static_cast<uint8_t>(sym);
    m.NextContext();
  }
  return static_cast<ptrdiff_t>(produced);
}

}  // namespace hv
