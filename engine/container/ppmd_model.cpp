#include "engine/container/ppmd_model.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace hv {
namespace {

#if defined(__GNUC__)
#define HV_PPMD_ALIAS __attribute__((__may_alias__))
#define HV_PPMD_INLINE inline __attribute__((always_inline))
#else
#define HV_PPMD_ALIAS
#define HV_PPMD_INLINE inline
#endif

constexpr unsigned kUnitSize = 12;
constexpr unsigned kNumIndexes = 38;
constexpr unsigned kMaxOrderLimit = 64;
constexpr unsigned kMaxFreq = 124;
constexpr unsigned kIntBits = 7;
constexpr unsigned kPeriodBits = 7;
constexpr unsigned kTotBits = kIntBits + kPeriodBits;
constexpr unsigned kInterval = 1u << kIntBits;
constexpr unsigned kBinScale = 1u << kTotBits;
constexpr uint32_t kTop = 1u << 24;
constexpr uint32_t kBot = 1u << 15;
// The pool starts a little after offset 0 so that reference 0 means "none".
constexpr uint32_t kHeapOffset = 4;

constexpr uint16_t kInitBinEsc[16] = {0x3CDD, 0x1F3F, 0x59BF, 0x48F3, 0x5FFB, 0x5545,
                                      0x63D1, 0x5D9D, 0x64A1, 0x5ABC, 0x6632, 0x6051,
                                      0x68F6, 0x549B, 0x6BCA, 0x3AB0};
constexpr uint8_t kExpEscape[16] = {25, 14, 9, 7, 5, 5, 4, 4, 4, 3, 3, 3, 2, 2, 2, 2};

// A symbol of a context: 6 bytes, two to a unit.
struct HV_PPMD_ALIAS State {
  uint8_t symbol;
  uint8_t freq;
  uint16_t successor_low;
  uint16_t successor_high;
};

// A context: one unit. A context with one symbol keeps that symbol's state in place of
// summ_freq and stats.
struct HV_PPMD_ALIAS Context {
  uint16_t num_stats;
  uint16_t summ_freq;
  uint32_t stats;
  uint32_t suffix;
};

// A free block while free blocks are being glued together.
struct HV_PPMD_ALIAS Node {
  uint16_t stamp;  // 0 marks a free block: no context or state array starts with 0
  uint16_t nu;
  uint32_t next;
  uint32_t prev;
};

struct HV_PPMD_ALIAS FreeLink {
  uint32_t unused;
  uint32_t next;
};

// Secondary escape estimation context.
struct See {
  uint16_t summ;
  uint8_t shift;
  uint8_t count;

  unsigned GetMean() {
    unsigned r = summ >> shift;
    summ = static_cast<uint16_t>(summ - r);
    return r + (r == 0);
  }
  void Update() {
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

struct Tables {
  uint8_t indx2units[kNumIndexes];
  uint8_t units2indx[128];
  uint8_t ns2indx[256];
  uint8_t ns2bsindx[256];

  Tables() {
    unsigned k = 0;
    for (unsigned i = 0; i < kNumIndexes; ++i) {
      unsigned step = i >= 12 ? 4 : (i >> 2) + 1;
      do {
        units2indx[k++] = static_cast<uint8_t>(i);
      } while (--step);
      indx2units[i] = static_cast<uint8_t>(k);
    }
    // Binary-context class of the suffix's symbol count: one class each for 1 to 6
    // symbols, one for 7 to 11, one for 12 and more; doubled to leave bit 0 for PrevSuccess.
    for (unsigned n = 0; n < 256; ++n) {
      const unsigned cls = n < 6 ? n : (n < 11 ? 6 : 7);
      ns2bsindx[n] = static_cast<uint8_t>(cls << 1);
    }
    unsigned i = 0;
    for (; i < 3; ++i) ns2indx[i] = static_cast<uint8_t>(i);
    for (unsigned m = i, step = 1; i < 256; ++i) {
      ns2indx[i] = static_cast<uint8_t>(m);
      if (--step == 0) step = (++m) - 2;
    }
  }
};

const Tables& GetTables() {
  static const Tables tables;
  return tables;
}

}  // namespace

struct TPpmdModel::Impl {
  const Tables& t = GetTables();

  // Memory pool.
  std::unique_ptr<uint8_t[]> pool;
  uint32_t pool_size = 0;
  uint8_t* base = nullptr;
  uint8_t* text = nullptr;
  uint8_t* units_start = nullptr;
  uint8_t* lo_unit = nullptr;
  uint8_t* hi_unit = nullptr;
  unsigned glue_count = 0;
  uint32_t free_list[kNumIndexes] = {};

  // Model.
  Context* min_context = nullptr;
  Context* max_context = nullptr;
  State* found_state = nullptr;
  unsigned order_fall = 0;
  unsigned init_esc = 0;
  unsigned prev_success = 0;
  unsigned max_order = 0;
  unsigned num_masked = 0;
  int32_t run_length = 0;
  int32_t init_rl = 0;
  uint8_t esc_count = 0;
  uint8_t char_mask[256] = {};
  uint16_t bin_summ[128][32] = {};
  See see[25][16] = {};
  See dummy_see = {};

  // Range coder.
  uint32_t low = 0;
  uint32_t range = 0;
  uint32_t code = 0;

  // ---- references ----
  uint32_t Ref(const void* ptr) const {
    return static_cast<uint32_t>(static_cast<const uint8_t*>(ptr) - base);
  }
  Context* Ctx(uint32_t ref) const { return reinterpret_cast<Context*>(base + ref); }
  State* Stats(const Context* c) const { return reinterpret_cast<State*>(base + c->stats); }
  Context* Suffix(const Context* c) const {
    return c->suffix ? reinterpret_cast<Context*>(base + c->suffix) : nullptr;
  }
  unsigned I2U(unsigned indx) const { return t.indx2units[indx]; }
  unsigned U2I(unsigned nu) const { return t.units2indx[nu - 1]; }
  static uint32_t U2B(unsigned nu) { return nu * kUnitSize; }

  // ---- sub-allocator ----
  void AllocatePool(uint32_t size) {
    if (pool && pool_size == size) return;
    pool.reset();
    pool_size = 0;
    pool.reset(new uint8_t[size + kHeapOffset + 2 * kUnitSize]);
    pool_size = size;
    base = pool.get();
  }

  void InsertNode(void* node, unsigned indx) {
    reinterpret_cast<FreeLink*>(node)->next = free_list[indx];
    free_list[indx] = Ref(node);
  }
  void* RemoveNode(unsigned indx) {
    FreeLink* node = reinterpret_cast<FreeLink*>(base + free_list[indx]);
    free_list[indx] = node->next;
    return node;
  }

  void SplitBlock(void* ptr, unsigned old_indx, unsigned new_indx) {
    unsigned nu = I2U(old_indx) - I2U(new_indx);
    uint8_t* p = static_cast<uint8_t*>(ptr) + U2B(I2U(new_indx));
    unsigned i = U2I(nu);
    if (I2U(i) != nu) {
      unsigned k = I2U(--i);
      InsertNode(p + U2B(k), nu - k - 1);
    }
    InsertNode(p, i);
  }

  Node* NodeAt(uint32_t ref) const { return reinterpret_cast<Node*>(base + ref); }

  void GlueFreeBlocks() {
    // The list head lives in the spare unit after the pool.
    const uint32_t head = kHeapOffset + pool_size;
    uint32_t n = head;
    glue_count = 255;

    // Doubly-linked list of every free block, the last one taken first.
    for (unsigned i = 0; i < kNumIndexes; ++i) {
      const uint16_t nu = static_cast<uint16_t>(I2U(i));
      uint32_t next = free_list[i];
      free_list[i] = 0;
      while (next != 0) {
        Node* node = NodeAt(next);
        const uint32_t following = reinterpret_cast<FreeLink*>(node)->next;
        node->next = n;
        NodeAt(n)->prev = next;
        n = next;
        node->stamp = 0;
        node->nu = nu;
        next = following;
      }
    }
    NodeAt(head)->stamp = 1;
    NodeAt(head)->next = n;
    NodeAt(n)->prev = head;
    if (lo_unit != hi_unit) reinterpret_cast<Node*>(lo_unit)->stamp = 1;

    // Glue each block with the free blocks that follow it in memory.
    while (n != head) {
      Node* node = NodeAt(n);
      uint32_t nu = node->nu;
      for (;;) {
        Node* node2 = node + nu;
        nu += node2->nu;
        if (node2->stamp != 0 || nu >= 0x10000) break;
        NodeAt(node2->prev)->next = node2->next;
        NodeAt(node2->next)->prev = node2->prev;
        node->nu = static_cast<uint16_t>(nu);
      }
      n = node->next;
    }

    // Refill the free lists.
    for (n = NodeAt(head)->next; n != head;) {
      Node* node = NodeAt(n);
      const uint32_t next = node->next;
      unsigned nu = node->nu;
      for (; nu > 128; nu -= 128, node += 128) InsertNode(node, kNumIndexes - 1);
      unsigned i = U2I(nu);
      if (I2U(i) != nu) {
        unsigned k = I2U(--i);
        InsertNode(node + k, nu - k - 1);
      }
      InsertNode(node, i);
      n = next;
    }
  }

  void* AllocUnitsRare(unsigned indx) {
    if (glue_count == 0) {
      GlueFreeBlocks();
      if (free_list[indx] != 0) return RemoveNode(indx);
    }
    unsigned i = indx;
    do {
      if (++i == kNumIndexes) {
        const uint32_t num_bytes = U2B(I2U(indx));
        glue_count--;
        if (static_cast<uint32_t>(units_start - text) > num_bytes) {
          units_start -= num_bytes;
          return units_start;
        }
        return nullptr;
      }
    } while (free_list[i] == 0);
    void* block = RemoveNode(i);
    SplitBlock(block, i, indx);
    return block;
  }

  void* AllocUnits(unsigned indx) {
    if (free_list[indx] != 0) return RemoveNode(indx);
    const uint32_t num_bytes = U2B(I2U(indx));
    if (num_bytes <= static_cast<uint32_t>(hi_unit - lo_unit)) {
      void* block = lo_unit;
      lo_unit += num_bytes;
      return block;
    }
    return AllocUnitsRare(indx);
  }

  Context* AllocContext() {
    if (hi_unit != lo_unit) return reinterpret_cast<Context*>(hi_unit -= kUnitSize);
    if (free_list[0] != 0) return static_cast<Context*>(RemoveNode(0));
    return static_cast<Context*>(AllocUnitsRare(0));
  }

  void* ShrinkUnits(void* old_ptr, unsigned old_nu, unsigned new_nu) {
    const unsigned i0 = U2I(old_nu);
    const unsigned i1 = U2I(new_nu);
    if (i0 == i1) return old_ptr;
    if (free_list[i1] != 0) {
      void* ptr = RemoveNode(i1);
      std::memcpy(ptr, old_ptr, U2B(new_nu));
      InsertNode(old_ptr, i0);
      return ptr;
    }
    SplitBlock(old_ptr, i0, i1);
    return old_ptr;
  }

  // ---- model ----
  void RestartModel() {
    std::memset(free_list, 0, sizeof(free_list));
    text = base + kHeapOffset;
    hi_unit = text + pool_size;
    lo_unit = units_start = hi_unit - pool_size / 8 / kUnitSize * 7 * kUnitSize;
    glue_count = 0;
    // Spare unit after the pool: never free, so gluing stops there.
    reinterpret_cast<Node*>(hi_unit)->stamp = 1;

    order_fall = max_order;
    run_length = init_rl = -static_cast<int32_t>(max_order < 12 ? max_order : 12) - 1;
    prev_success = 0;
    esc_count = 0;
    std::memset(char_mask, 0, sizeof(char_mask));

    min_context = max_context = reinterpret_cast<Context*>(hi_unit -= kUnitSize);
    min_context->suffix = 0;
    min_context->num_stats = 256;
    min_context->summ_freq = 256 + 1;
    found_state = reinterpret_cast<State*>(lo_unit);
    lo_unit += U2B(256 / 2);
    min_context->stats = Ref(found_state);
    for (unsigned i = 0; i < 256; ++i) {
      State* s = &found_state[i];
      s->symbol = static_cast<uint8_t>(i);
      s->freq = 1;
      SetSuccessor(s, 0);
    }

    // The model starts as if a run of zero bytes had been seen: a chain of one-symbol
    // contexts of orders 1 .. max_order - 1 above the order-0 context.
    {
      State* parent_state = found_state;  // symbol 0 of the root
      for (unsigned i = 1; i < max_order; ++i) {
        Context* c = reinterpret_cast<Context*>(hi_unit -= kUnitSize);
        c->num_stats = 1;
        State* s = OneState(c);
        s->symbol = 0;
        s->freq = 1;
        SetSuccessor(s, 0);
        c->suffix = Ref(max_context);
        SetSuccessor(parent_state, Ref(c));
        parent_state = s;
        max_context = c;
      }
      min_context = max_context;
      order_fall = 1;
    }

    for (unsigned i = 0; i < 128; ++i) {
      for (unsigned k = 0; k < 16; ++k) {
        const uint16_t val = static_cast<uint16_t>(kBinScale - kInitBinEsc[k] / (i + 2));
        for (unsigned m = 0; m < 32; m += 16) bin_summ[i][k + m] = val;
      }
    }
    for (unsigned i = 0; i < 25; ++i) {
      for (unsigned k = 0; k < 16; ++k) {
        See& s = see[i][k];
        s.shift = kPeriodBits - 4;
        s.summ = static_cast<uint16_t>((4 * i + 10) << s.shift);
        s.count = 4;
      }
    }
  }

  void StartModel(unsigned order) {
    max_order = order;
    RestartModel();
    dummy_see.shift = kPeriodBits;
    dummy_see.summ = 0;
    dummy_see.count = 64;
  }

  Context* CreateSuccessors(bool skip) {
    Context* c = min_context;
    const uint32_t up_branch = Successor(found_state);
    State* ps[kMaxOrderLimit];
    unsigned num_ps = 0;
    if (!skip) ps[num_ps++] = found_state;
    while (c->suffix) {
      c = Ctx(c->suffix);
      State* s;
      if (c->num_stats != 1) {
        for (s = Stats(c); s->symbol != found_state->symbol; ++s) {
        }
      } else {
        s = OneState(c);
      }
      const uint32_t successor = Successor(s);
      if (successor != up_branch) {
        c = Ctx(successor);
        if (num_ps == 0) return c;
        break;
      }
      ps[num_ps++] = s;
    }

    State up_state;
    up_state.symbol = base[up_branch];
    SetSuccessor(&up_state, up_branch + 1);
    if (c->num_stats == 1) {
      up_state.freq = OneState(c)->freq;
    } else {
      State* s;
      for (s = Stats(c); s->symbol != up_state.symbol; ++s) {
      }
      const uint32_t cf = s->freq - 1u;
      // s0 is at least 1 in any model reached by coding; guard the division anyway.
      const uint32_t s0 = std::max<uint32_t>(c->summ_freq - c->num_stats - cf, 1);
      up_state.freq = static_cast<uint8_t>(
          1 + ((2 * cf <= s0) ? (5 * cf > s0) : ((2 * cf + 3 * s0 - 1) / (2 * s0))));
    }

    do {
      Context* c1 = AllocContext();
      if (!c1) return nullptr;
      c1->num_stats = 1;
      *OneState(c1) = up_state;
      c1->suffix = Ref(c);
      SetSuccessor(ps[--num_ps], Ref(c1));
      c = c1;
    } while (num_ps != 0);
    return c;
  }

  void UpdateModel() {
    uint32_t f_successor = Successor(found_state);
    const unsigned f_symbol = found_state->symbol;
    const unsigned f_freq = found_state->freq;

    if (f_freq < kMaxFreq / 4 && min_context->suffix != 0) {
      Context* c = Ctx(min_context->suffix);
      if (c->num_stats == 1) {
        State* s = OneState(c);
        if (s->freq < 32) s->freq++;
      } else {
        State* s = Stats(c);
        if (s->symbol != f_symbol) {
          do {
            ++s;
          } while (s->symbol != f_symbol);
          if (s[0].freq >= s[-1].freq) {
            SwapStates(&s[0], &s[-1]);
            --s;
          }
        }
        if (s->freq < kMaxFreq - 9) {
          s->freq += 2;
          c->summ_freq += 2;
        }
      }
    }

    if (order_fall == 0) {
      min_context = max_context = CreateSuccessors(true);
      if (!min_context) {
        RestartModel();
        return;
      }
      SetSuccessor(found_state, Ref(min_context));
      return;
    }

    *text++ = static_cast<uint8_t>(f_symbol);
    uint32_t successor = Ref(text);
    if (text >= units_start) {
      RestartModel();
      return;
    }

    if (f_successor) {
      if (f_successor <= Ref(units_start)) {
        Context* cs = CreateSuccessors(false);
        if (!cs) {
          RestartModel();
          return;
        }
        f_successor = Ref(cs);
      }
      if (--order_fall == 0) {
        successor = f_successor;
        text -= (max_context != min_context);
      }
    } else {
      SetSuccessor(found_state, successor);
      f_successor = Ref(min_context);
    }

    const unsigned ns = min_context->num_stats;
    const uint32_t s0 = min_context->summ_freq - ns - (f_freq - 1);

    for (Context* c = max_context; c != min_context; c = Ctx(c->suffix)) {
      const unsigned ns1 = c->num_stats;
      if (ns1 != 1) {
        if ((ns1 & 1) == 0) {
          const unsigned old_nu = ns1 >> 1;
          const unsigned i = U2I(old_nu);
          if (i != U2I(old_nu + 1)) {
            void* ptr = AllocUnits(i + 1);
            if (!ptr) {
              RestartModel();
              return;
            }
            void* old_ptr = Stats(c);
            std::memcpy(ptr, old_ptr, U2B(old_nu));
            InsertNode(old_ptr, i);
            c->stats = Ref(ptr);
          }
        }
        c->summ_freq = static_cast<uint16_t>(c->summ_freq + (2 * ns1 < ns) +
                                             2 * ((4 * ns1 <= ns) & (c->summ_freq <= 8 * ns1)));
      } else {
        State* s = static_cast<State*>(AllocUnits(0));
        if (!s) {
          RestartModel();
          return;
        }
        *s = *OneState(c);
        c->stats = Ref(s);
        if (s->freq < kMaxFreq / 4 - 1)
          s->freq = static_cast<uint8_t>(s->freq * 2);
        else
          s->freq = kMaxFreq - 4;
        c->summ_freq = static_cast<uint16_t>(s->freq + init_esc + (ns > 3));
      }
      uint32_t cf = 2 * f_freq * (c->summ_freq + 6u);
      const uint32_t sf = s0 + c->summ_freq;
      if (cf < 6 * sf) {
        cf = 1 + (cf > sf) + (cf >= 4 * sf);
        c->summ_freq = static_cast<uint16_t>(c->summ_freq + 3);
      } else {
        cf = 4 + (cf >= 9 * sf) + (cf >= 12 * sf) + (cf >= 15 * sf);
        c->summ_freq = static_cast<uint16_t>(c->summ_freq + cf);
      }
      State* s = Stats(c) + ns1;
      SetSuccessor(s, successor);
      s->symbol = static_cast<uint8_t>(f_symbol);
      s->freq = static_cast<uint8_t>(cf);
      c->num_stats = static_cast<uint16_t>(ns1 + 1);
    }
    max_context = min_context = Ctx(f_successor);
  }

  void Rescale() {
    Context* mc = min_context;
    State* stats = Stats(mc);
    State* s = found_state;
    // Move the found state to the front.
    {
      const State tmp = *s;
      for (; s != stats; --s) s[0] = s[-1];
      *s = tmp;
    }
    unsigned esc_freq = mc->summ_freq - s->freq;
    s->freq += 4;
    const unsigned adder = (order_fall != 0);
    s->freq = static_cast<uint8_t>((s->freq + adder) >> 1);
    unsigned sum_freq = s->freq;

    unsigned i = mc->num_stats - 1;
    do {
      esc_freq -= (++s)->freq;
      s->freq = static_cast<uint8_t>((s->freq + adder) >> 1);
      sum_freq += s->freq;
      if (s[0].freq > s[-1].freq) {
        State* s1 = s;
        const State tmp = *s1;
        do {
          s1[0] = s1[-1];
        } while (--s1 != stats && tmp.freq > s1[-1].freq);
        *s1 = tmp;
      }
    } while (--i);

    if (s->freq == 0) {
      const unsigned num_stats = mc->num_stats;
      unsigned num_zero = 0;
      do {
        num_zero++;
      } while ((--s)->freq == 0);
      esc_freq += num_zero;
      mc->num_stats = static_cast<uint16_t>(mc->num_stats - num_zero);
      if (mc->num_stats == 1) {
        State tmp = *stats;
        do {
          tmp.freq = static_cast<uint8_t>(tmp.freq - (tmp.freq >> 1));
          esc_freq >>= 1;
        } while (esc_freq > 1);
        InsertNode(stats, U2I((num_stats + 1) >> 1));
        *(found_state = OneState(mc)) = tmp;
        return;
      }
      const unsigned n0 = (num_stats + 1) >> 1;
      const unsigned n1 = (mc->num_stats + 1) >> 1;
      if (n0 != n1) mc->stats = Ref(ShrinkUnits(stats, n0, n1));
    }
    mc->summ_freq = static_cast<uint16_t>(sum_freq + esc_freq - (esc_freq >> 1));
    found_state = Stats(mc);
  }

  See* MakeEscFreq(unsigned num_masked_now, uint32_t* esc_freq) {
    Context* mc = min_context;
    const unsigned num_stats = mc->num_stats;
    if (num_stats != 256) {
      const unsigned non_masked = num_stats - num_masked_now;
      See* s = see[t.ns2indx[non_masked - 1]] +
               (mc->suffix &&
                non_masked < static_cast<unsigned>(Ctx(mc->suffix)->num_stats) - num_stats) +
               2 * static_cast<unsigned>(mc->summ_freq < 11 * num_stats) +
               4 * static_cast<unsigned>(num_masked_now > non_masked);
      *esc_freq = s->GetMean();
      return s;
    }
    *esc_freq = 1;
    return &dummy_see;
  }

  uint16_t* BinSumm() {
    Context* mc = min_context;
    State* s = OneState(mc);
    return &bin_summ[s->freq - 1][prev_success + t.ns2bsindx[Ctx(mc->suffix)->num_stats - 1] +
                                  ((run_length >> 26) & 0x10)];
  }

  void Update1(State* s) {
    s->freq += 4;
    min_context->summ_freq += 4;
    found_state = s;
    if (s[0].freq > s[-1].freq) {
      SwapStates(&s[0], &s[-1]);
      found_state = --s;
      if (s->freq > kMaxFreq) Rescale();
    }
  }

  void Update1First(State* s) {
    prev_success = (2u * s->freq > min_context->summ_freq);
    run_length += prev_success;
    min_context->summ_freq += 4;
    found_state = s;
    if ((s->freq += 4) > kMaxFreq) Rescale();
  }

  void Update2(State* s) {
    min_context->summ_freq += 4;
    found_state = s;
    if ((s->freq += 4) > kMaxFreq) Rescale();
    run_length = init_rl;
  }

  void UpdateBin(State* s) {
    s->freq = static_cast<uint8_t>(s->freq + (s->freq < 128));
    found_state = s;
    prev_success = 1;
    run_length++;
  }

  void NextContext() {
    const uint32_t succ = Successor(found_state);
    if (order_fall == 0 && succ > Ref(text)) {
      min_context = max_context = Ctx(succ);
    } else {
      UpdateModel();
    }
  }

  // Starts a new set of masked symbols.
  void NewMask() {
    if (++esc_count == 0) {
      std::memset(char_mask, 0, sizeof(char_mask));
      esc_count = 1;
    }
  }

  // ---- encoder ----
  std::vector<uint8_t>* out = nullptr;

  void EncNormalize() {
    while ((low ^ (low + range)) < kTop ||
           (range < kBot && ((range = (0u - low) & (kBot - 1)), true))) {
      out->push_back(static_cast<uint8_t>(low >> 24));
      range <<= 8;
      low <<= 8;
    }
  }
  void Encode(uint32_t start, uint32_t size, uint32_t total) {
    range /= total;
    low += start * range;
    range *= size;
  }

  // Codes `symbol` (or, when -1, the end-of-data symbol). Returns false after the end.
  bool EncodeSymbol(int symbol) {
    if (min_context->num_stats != 1) {
      State* s = Stats(min_context);
      const uint32_t total = min_context->summ_freq;
      if (s->symbol == symbol) {
        Encode(0, s->freq, total);
        Update1First(s);
        return true;
      }
      prev_success = 0;
      uint32_t sum = s->freq;
      unsigned i = min_context->num_stats - 1;
      do {
        if ((++s)->symbol == symbol) {
          Encode(sum, s->freq, total);
          Update1(s);
          return true;
        }
        sum += s->freq;
      } while (--i);
      NewMask();
      i = min_context->num_stats;
      do {
        char_mask[s->symbol] = esc_count;
        --s;
      } while (--i);
      num_masked = min_context->num_stats;
      Encode(sum, total - sum, total);
    } else {
      uint16_t* prob = BinSumm();
      State* s = OneState(min_context);
      const uint32_t bs = *prob;
      range >>= kTotBits;
      if (s->symbol == symbol) {
        range *= bs;
        *prob = static_cast<uint16_t>(bs + kInterval - ((bs + 32) >> 7));
        UpdateBin(s);
        return true;
      }
      low += bs * range;
      range *= kBinScale - bs;
      *prob = static_cast<uint16_t>(bs - ((bs + 32) >> 7));
      init_esc = kExpEscape[*prob >> 10];
      NewMask();
      char_mask[s->symbol] = esc_count;
      num_masked = 1;
      prev_success = 0;
    }
    for (;;) {
      EncNormalize();
      const unsigned masked = num_masked;
      do {
        order_fall++;
        if (!min_context->suffix) return false;
        min_context = Ctx(min_context->suffix);
      } while (min_context->num_stats == masked);

      uint32_t esc_freq;
      See* see_ctx = MakeEscFreq(masked, &esc_freq);
      State* s = Stats(min_context);
      uint32_t sum = 0;
      unsigned i = min_context->num_stats;
      do {
        const unsigned cur = s->symbol;
        if (char_mask[cur] != esc_count) {
          if (static_cast<int>(cur) == symbol) {
            const uint32_t low_count = sum;
            State* found = s;
            do {
              if (char_mask[s->symbol] != esc_count) sum += s->freq;
              ++s;
            } while (--i);
            Encode(low_count, found->freq, sum + esc_freq);
            see_ctx->Update();
            Update2(found);
            return true;
          }
          sum += s->freq;
          char_mask[cur] = esc_count;
        }
        ++s;
      } while (--i);
      Encode(sum, esc_freq, sum + esc_freq);
      see_ctx->summ = static_cast<uint16_t>(see_ctx->summ + sum + esc_freq);
      num_masked = min_context->num_stats;
    }
  }

  // ---- decoder ----
  const uint8_t* in_pos = nullptr;
  const uint8_t* in_end = nullptr;
  bool in_overrun = false;

  uint8_t ReadByte() {
    if (in_pos < in_end) return *in_pos++;
    in_overrun = true;
    return 0;
  }
  void DecNormalize() {
    while ((low ^ (low + range)) < kTop ||
           (range < kBot && ((range = (0u - low) & (kBot - 1)), true))) {
      code = (code << 8) | ReadByte();
      range <<= 8;
      low <<= 8;
    }
  }
  void Decode(uint32_t start, uint32_t size) {
    low += start * range;
    range *= size;
  }

  // Decodes one symbol: 0..255, -1 at the end of data, -2 on corrupt input.
  int DecodeSymbol() {
    if (min_context->num_stats != 1) {
      State* s = Stats(min_context);
      const uint32_t total = min_context->summ_freq;
      range /= total;
      const uint32_t count = (code - low) / range;
      if (count >= total) return -2;
      uint32_t hi_cnt = s->freq;
      if (count < hi_cnt) {
        Decode(0, s->freq);
        const int sym = s->symbol;
        Update1First(s);
        return sym;
      }
      prev_success = 0;
      unsigned i = min_context->num_stats - 1;
      do {
        if ((hi_cnt += (++s)->freq) > count) {
          Decode(hi_cnt - s->freq, s->freq);
          const int sym = s->symbol;
          Update1(s);
          return sym;
        }
      } while (--i);
      Decode(hi_cnt, total - hi_cnt);
      NewMask();
      i = min_context->num_stats;
      do {
        char_mask[s->symbol] = esc_count;
        --s;
      } while (--i);
      num_masked = min_context->num_stats;
    } else {
      uint16_t* prob = BinSumm();
      State* s = OneState(min_context);
      const uint32_t bs = *prob;
      range >>= kTotBits;
      const uint32_t count = (code - low) / range;
      if (count >= kBinScale) return -2;
      if (count < bs) {
        range *= bs;
        *prob = static_cast<uint16_t>(bs + kInterval - ((bs + 32) >> 7));
        const int sym = s->symbol;
        UpdateBin(s);
        return sym;
      }
      low += bs * range;
      range *= kBinScale - bs;
      *prob = static_cast<uint16_t>(bs - ((bs + 32) >> 7));
      init_esc = kExpEscape[*prob >> 10];
      NewMask();
      char_mask[s->symbol] = esc_count;
      num_masked = 1;
      prev_success = 0;
    }
    for (;;) {
      DecNormalize();
      if (in_overrun) return -2;
      const unsigned masked = num_masked;
      do {
        order_fall++;
        if (!min_context->suffix) return -1;
        min_context = Ctx(min_context->suffix);
      } while (min_context->num_stats == masked);

      uint32_t esc_freq;
      See* see_ctx = MakeEscFreq(masked, &esc_freq);
      State* ps[256];
      State* s = Stats(min_context);
      uint32_t hi_cnt = 0;
      unsigned n = 0;
      unsigned i = min_context->num_stats - masked;
      do {
        while (char_mask[s->symbol] == esc_count) ++s;
        hi_cnt += s->freq;
        ps[n++] = s++;
      } while (--i);
      const uint32_t total = hi_cnt + esc_freq;
      range /= total;
      const uint32_t count = (code - low) / range;
      if (count >= total) return -2;
      if (count < hi_cnt) {
        State** pps = ps;
        uint32_t acc = 0;
        while ((acc += (*pps)->freq) <= count) ++pps;
        s = *pps;
        Decode(acc - s->freq, s->freq);
        see_ctx->Update();
        const int sym = s->symbol;
        Update2(s);
        return sym;
      }
      Decode(hi_cnt, esc_freq);
      for (unsigned k = 0; k < n; ++k) char_mask[ps[k]->symbol] = esc_count;
      see_ctx->summ = static_cast<uint16_t>(see_ctx->summ + total);
      num_masked = min_context->num_stats;
    }
  }
};

TPpmdModel::TPpmdModel() : impl_(std::make_unique<Impl>()) {}
TPpmdModel::~TPpmdModel() = default;

void TPpmdModel::EncodeBlock(std::span<const uint8_t> input, int max_order, int memory_mb,
                             std::vector<uint8_t>& out) {
  Impl& m = *impl_;
  const uint32_t word = PpmdParameterWord(max_order, memory_mb);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(word >> (8 * i)));
  m.AllocatePool(static_cast<uint32_t>(memory_mb) << 20);
  m.StartModel(static_cast<unsigned>(max_order));
  m.out = &out;
  m.low = 0;
  m.range = 0xFFFFFFFFu;
  for (const uint8_t byte : input) {
    m.EncodeSymbol(byte);
    m.NextContext();
    m.EncNormalize();
  }
  m.EncodeSymbol(-1);
  for (int i = 0; i < 4; ++i) {
    out.push_back(static_cast<uint8_t>(m.low >> 24));
    m.low <<= 8;
  }
  m.out = nullptr;
}

ptrdiff_t TPpmdModel::DecodeBlock(std::span<const uint8_t> block, std::span<uint8_t> out) {
  if (block.size() < 4) return -1;
  const uint32_t word =
      block[0] | (block[1] << 8) | (block[2] << 16) | (static_cast<uint32_t>(block[3]) << 24);
  if (((word >> 12) & 0xF) != 'G' - 'A') return 0;
  const unsigned max_order = (word & 0xF) + 1;
  const unsigned memory_mb = ((word >> 4) & 0xFF) + 1;
  Impl& m = *impl_;
  m.AllocatePool(memory_mb << 20);
  m.StartModel(max_order);
  m.in_pos = block.data() + 4;
  m.in_end = block.data() + block.size();
  m.in_overrun = false;
  m.low = 0;
  m.range = 0xFFFFFFFFu;
  m.code = 0;
  for (int i = 0; i < 4; ++i) m.code = (m.code << 8) | m.ReadByte();
  if (m.in_overrun) return -1;
  size_t produced = 0;
  for (;;) {
    const int sym = m.DecodeSymbol();
    if (sym == -1) break;
    if (sym < 0 || produced == out.size()) return -1;
    out[produced++] = static_cast<uint8_t>(sym);
    m.NextContext();
    m.DecNormalize();
    if (m.in_overrun) return -1;
  }
  return static_cast<ptrdiff_t>(produced);
}

}  // namespace hv
