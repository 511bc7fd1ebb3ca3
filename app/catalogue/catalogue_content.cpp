/*
 * Generates the rows of a whole sample catalogue and passes each row, with its table name, to the
 * caller's sink. TGenerator handles the four entry tables in a fixed order (cheat, walk, konsole,
 * own), then the link list, the update list and the options. All of these steps draw from one
 * TCatalogueRandom built from options.Seed, so moving or adding a step changes every value drawn
 * after it. For each entry the generator picks a title, builds the body, dates and flags, and
 * writes the main row followed by its note, file, favourite and gamelink rows, which point back to
 * it by the entry's ID. TCatalogueRow collects the values under case-insensitive field names, and
 * MakeSmallBitmap supplies the pictures.
 */
#include "app/catalogue/catalogue_content.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

#include "app/catalogue/catalogue_bodies.h"
#include "app/catalogue/catalogue_random.h"
#include "app/catalogue/catalogue_schema.h"
#include "app/catalogue/game_titles.h"
#include "engine/container/locale_text.h"
#include "engine/table/date_time.h"

namespace hv {
namespace {

// Builds a TDateTime for a calendar day; it is used for the fixed catalogue limits and for the
// first day of each game's year.
TDateTime Day(int year, int month, int day) {
  TDateTime value = 0;
  TryEncodeDate(year, month, day, value);
  return value;
}

// The release of the catalogue: entries of flag 1 are older, flag 2 and 0 newer.
const TDateTime kReleaseDay = Day(2016, 1, 8);
// Every generated entry date lies between these two days, so no entry is earlier than kFirstDay,
// even for older games.
const TDateTime kFirstDay = Day(2001, 1, 1);
const TDateTime kLastDay = Day(2016, 6, 30);

// Names the main table of one entry kind and its satellite tables. The link field names differ per
// kind ("id" or "ID"), and the satellite rows use them to point back at the entry. Tabelle is
// written into gamelink rows to say which kind of entry an id belongs to.
struct TEntryTable {
  std::string_view Table;
  std::string_view NoteTable;
  std::string_view FileTable;
  std::string_view FileLinkField;  // the entry's ID in the file table
  std::string_view NoteLinkField;
  std::string_view FavouriteTable;
  int32_t Tabelle;
};

// cheat and walk take PC titles only; konsole and own choose their titles and systems as Choose
// describes.
constexpr TEntryTable kCheat = {"cheat", "lager", "lagerf", "id", "ID", "favorit", kTabelleCheat};
constexpr TEntryTable kWalk = {"walk", "lagerw", "lagerwf", "ID", "id", "favoritw", kTabelleWalk};
constexpr TEntryTable kKonsole = {"konsole", "lagerk",   "lagerkf",      "ID",
                                  "ID",      "favoritc", kTabelleKonsole};
constexpr TEntryTable kOwn = {"own", "lagero", "lagerof", "ID", "ID", "favorito", kTabelleOwn};

// What a title becomes on its later rounds through the title list.
constexpr std::string_view kCheatSuffixes[] = {
    " - Trainer Codes", " - Unlockables",     " - Easter Eggs",  " - Secret Levels",
    " - Money Cheat",   " - Hint Collection", " - Achievements", " - Bonus Codes"};
// Walk entries beyond the length of the PC title list reuse titles with these endings, and
// WithSuffix numbers them once the endings run out.
constexpr std::string_view kWalkSuffixes[] = {" - Part 2", " - Part 3", " - Side Quests",
                                              " - 100% Guide", " - Hard Mode"};

struct TLinkSite {
  std::string_view Title;
  std::string_view Url;
};

// Three sites for every content kind, in the order of LinkKinds().
constexpr TLinkSite kLinkSites[] = {
    {"GameFAQs", "http://www.gamefaqs.com"},
    {"Cheat Code Central", "http://www.cheatcc.com"},
    {"Cheat Happens", "http://www.cheathappens.com"},
    {"Steam Store", "http://store.steampowered.com"},
    {"GOG.com", "http://www.gog.com"},
    {"IGN", "http://www.ign.com"},
    {"FilePlanet", "http://www.fileplanet.com"},
    {"Mod DB", "http://www.moddb.com"},
    {"Nexus Mods", "http://www.nexusmods.com"},
    {"VGMusic", "http://www.vgmusic.com"},
    {"OverClocked ReMix", "http://ocremix.org"},
    {"KHInsider Soundtracks", "http://downloads.khinsider.com"},
    {"GameSpot", "http://www.gamespot.com"},
    {"Polygon", "http://www.polygon.com"},
    {"Eurogamer", "http://www.eurogamer.net"},
    {"GameTrailers", "http://www.gametrailers.com"},
    {"YouTube Gaming", "http://gaming.youtube.com"},
    {"Twitch", "http://www.twitch.tv"},
    {"MobyGames", "http://www.mobygames.com"},
    {"DeviantArt", "http://www.deviantart.com"},
    {"Imgur", "http://imgur.com"},
    {"Wikipedia", "http://en.wikipedia.org"},
    {"Giant Bomb", "http://www.giantbomb.com"},
    {"Metacritic", "http://www.metacritic.com"},
    {"Reddit Gaming", "http://www.reddit.com/r/gaming"},
    {"NeoGAF", "http://www.neogaf.com"},
    {"Steam Community", "http://steamcommunity.com"},
    {"Internet Archive", "http://archive.org"},
    {"Speedrun.com", "http://www.speedrun.com"},
    {"HowLongToBeat", "http://howlongtobeat.com"},
};

// The last, empty comment leaves some link rows without a Text field, because SetMemo skips empty
// strings.
constexpr std::string_view kLinkComments[] = {"Good forum, answers come fast.",
                                              "Check the weekly news.",
                                              "Bookmark from the old PC.",
                                              "Lots of save games.",
                                              "Has the soundtrack of my favourite racer.",
                                              ""};

// Each entry is {file name, description}; the extension of the name decides in Entries whether the
// bytes are a bitmap, random save data or hint text.
constexpr std::string_view kFileKinds[][2] = {
    {"savegame.sav", "Save game just before the final boss"},
    {"readme.txt", "Notes to the trainer"},
    {"map_level3.bmp", "Map of the third level"},
    {"trainer.ini", "Settings of the trainer"},
    {"codes.txt", "All codes as a text file"},
    {"100percent.sav", "Save game with everything unlocked"}};

// Written in this order with IDs from 1; the first five issues are marked "Yes" in OK.
constexpr std::string_view kUpdateIssues[] = {
    "Update 2015/01 - PC cheats",      "Update 2015/03 - Walkthroughs",
    "Update 2015/06 - Console cheats", "Update 2015/09 - PC cheats",
    "Update 2015/12 - Walkthroughs",   "Update 2016/02 - Console cheats",
    "Update 2016/04 - PC cheats",      "Update 2016/06 - Links and mirrors"};

// Lower-case letters and digits of a title: the name of its page on the web site.
std::string PageName(std::string_view title, int round) {
  // Only ASCII letters and digits survive after the conversion to the ANSI code page, with
  // capitals lowered; spaces, punctuation and other bytes are dropped. Later rounds add a number,
  // so "Iron Duke 3" in round 1 gives "ironduke3_2.htm".
  std::string stem;
  for (char c : Utf8ToAnsi(title)) {
    if (c >= 'A' && c <= 'Z') stem += static_cast<char>(c + 32);
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) stem += c;
  }
  if (round > 0) stem += "_" + std::to_string(round + 1);
  return stem + ".htm";
}

// Holds the shared random generator, the three shuffled title orders and the gamelink counter
// across all tables. It keeps references to the options and the sink, so it must not outlive them;
// GenerateCatalogueContent uses it as a temporary.
class TGenerator {
 public:
  TGenerator(const TCatalogueContentOptions& options, const TCatalogueRowSink& sink)
      : options_(options), sink_(sink), rng_(options.Seed) {}

  // The order matters: the first call of Entries builds the title orders, and every step draws
  // from rng_.
  void Run() {
    const TCatalogueEntryCounts counts = SplitCatalogueEntries(options_.Entries);
    Entries(kCheat, counts.Cheat);
    Entries(kWalk, counts.Walk);
    Entries(kKonsole, counts.Konsole);
    Entries(kOwn, counts.Own);
    Links();
    Updates();
    Options();
  }

 private:
  // One chosen entry. Round counts how many times its table has wrapped around the title order, 0
  // on the first pass; Kind is the value written to the "art" field.
  struct TPick {
    const TGameTitle* Game;
    std::string Title;
    std::string System;
    std::string Kind;  // art
    int Round;
  };

  // Fisher-Yates shuffle of pointers into the title list: each position from the end is swapped
  // with one drawn by Below(i). The list must stay alive for as long as the order is used.
  std::vector<const TGameTitle*> Shuffled(std::span<const TGameTitle> titles) {
    std::vector<const TGameTitle*> order;
    for (const TGameTitle& t : titles) order.push_back(&t);
    for (size_t i = order.size(); i > 1; --i)
      std::swap(order[i - 1], order[static_cast<size_t>(rng_.Below(static_cast<int32_t>(i)))]);
    return order;
  }

  // Round 0 keeps the title, rounds 1 to n use suffix round-1, and later rounds cycle through the
  // suffixes and append a pass number. With the five walk suffixes, round 7 takes
  // suffixes[(7-1)%5] = " - Part 3" and the number 6/5+1 = 2, giving "... - Part 3 2".
  static std::string WithSuffix(std::string_view title, std::span<const std::string_view> suffixes,
                                int round) {
    std::string t(title);
    if (round == 0) return t;
    const size_t n = suffixes.size();
    if (static_cast<size_t>(round) <= n) return t + std::string(suffixes[round - 1]);
    return t + std::string(suffixes[(round - 1) % n]) + " " + std::to_string((round - 1) / n + 1);
  }

  // "Walk" always yields a walkthrough. Otherwise one Below(100) draw chooses: below 55 Cheat, 55
  // to 69 Hint, 70 to 84 Tip, and the rest Walkthrough.
  std::string KindFor(std::string_view system) {
    if (system == "Walk") return "Walkthrough";
    const int r = rng_.Below(100);
    if (r < 55) return "Cheat";
    if (r < 70) return "Hint";
    if (r < 85) return "Tip";
    return "Walkthrough";
  }

  // cheat and walk step through their own shuffled PC order: k modulo the list length picks the
  // title, and k divided by it gives the round. With 200 PC titles, entry k = 450 takes order[50]
  // in round 2. konsole does the same over console titles with the cheat suffixes. own draws a
  // fresh random title each time in round 0, so its titles can repeat.
  TPick Choose(const TEntryTable& table, int32_t k) {
    TPick pick{};
    if (table.Table == "cheat" || table.Table == "walk") {
      const auto& order = table.Table == "cheat" ? pc_cheat_order_ : pc_walk_order_;
      pick.Game = order[static_cast<size_t>(k) % order.size()];
      pick.Round = static_cast<int>(static_cast<size_t>(k) / order.size());
      pick.Title =
          WithSuffix(pick.Game->Title,
                     table.Table == "cheat" ? std::span<const std::string_view>(kCheatSuffixes)
                                            : std::span<const std::string_view>(kWalkSuffixes),
                     pick.Round);
      pick.System = "PC";
      pick.Kind = table.Table == "cheat" ? "Cheat" : "Walkthrough";
    } else if (table.Table == "konsole") {
      pick.Game = console_order_[static_cast<size_t>(k) % console_order_.size()];
      pick.Round = static_cast<int>(static_cast<size_t>(k) / console_order_.size());
      pick.System = pick.Game->System;
      pick.Kind = KindFor(pick.System);
      pick.Title = WithSuffix(pick.Game->Title, kCheatSuffixes, pick.Round);
    } else {
      // For own: below 5 an Atari title, below 55 a PC title marked "PC" or "Walk", and otherwise
      // a console title with its own system.
      const int r = rng_.Below(100);
      if (r < 5) {
        pick.Game = &rng_.Pick(AtariGameTitles());
        pick.System = "Atari";
      } else if (r < 55) {
        pick.Game = &rng_.Pick(PcGameTitles());
        pick.System = rng_.Chance(70) ? "PC" : "Walk";
      } else {
        pick.Game = &rng_.Pick(ConsoleGameTitles());
        pick.System = pick.Game->System;
      }
      pick.Kind = KindFor(pick.System);
      pick.Round = 0;
      pick.Title = pick.Game->Title;
      if (rng_.Chance(20)) pick.Title += " (my notes)";
    }
    return pick;
  }

  // CheatBody has no layout for "Walk" or "Atari", so their cheats use the PC layout; any kind
  // other than the three named falls through to CheatBody.
  std::string Body(const TPick& pick) {
    const std::string_view body_system = pick.System == "Walk" || pick.System == "Atari"
                                             ? std::string_view("PC")
                                             : std::string_view(pick.System);
    if (pick.Kind == "Walkthrough") return WalkthroughBody(pick.Title, rng_);
    if (pick.Kind == "Hint") return HintBody(pick.Title, false, rng_);
    if (pick.Kind == "Tip") return HintBody(pick.Title, true, rng_);
    return CheatBody(pick.Title, body_system, rng_);
  }

  // The range is inclusive: first plus Below(span + 1) can reach last. When last is not after
  // first, first comes back unchanged and no draw is made.
  TDateTime DayBetween(TDateTime first, TDateTime last) {
    const int32_t span = static_cast<int32_t>(last - first);
    return first + (span > 0 ? rng_.Below(span + 1) : 0);
  }

  // Writes count entries with IDs 1 to count, each followed by its satellite rows. file_key
  // restarts for every table, while gamelink_key_ runs on across all tables because all gamelink
  // rows go to one table.
  void Entries(const TEntryTable& table, int32_t count) {
    // The title orders are built once, during the first table, and reused afterwards; cheat and
    // walk keep independent shuffles of the same PC titles.
    if (pc_cheat_order_.empty()) {
      pc_cheat_order_ = Shuffled(PcGameTitles());
      pc_walk_order_ = Shuffled(PcGameTitles());
      console_order_ = Shuffled(ConsoleGameTitles());
    }
    const bool own = table.Table == "own";
    const bool konsole = table.Table == "konsole";
    int32_t file_key = 0;
    for (int32_t k = 0; k < count; ++k) {
      const int32_t id = k + 1;
      const TPick pick = Choose(table, k);
      const TDeveloper* dev = FindDeveloper(pick.Game->Developer);
      TCatalogueRow row;
      row.SetString("Titel", pick.Title);
      row.SetMemo("Text", Body(pick));
      row.SetString("Devel", pick.Game->Developer);

      // Origin and dates: release entries before the release day, later ones after it.
      const TDateTime game_start = std::max(kFirstDay, Day(std::max(pick.Game->Year, 2001), 1, 1));
      // own entries keep flag at 1 without writing it; the value still steers the wieoft draw
      // below.
      int32_t flag = 1;
      TDateTime added = 0;
      if (!own) {
        const int r = rng_.Below(100);
        // Below 80 gives flag 1, 80 to 91 flag 2, and the rest flag 0.
        flag = r < 80 ? 1 : r < 92 ? 2 : 0;
        // Flag 1 marks an entry older than the release, so its date must fall before kReleaseDay.
        // A game whose start is not before that day is moved to flag 2 and dated after the
        // release, like flags 2 and 0.
        if (flag == 1 && game_start < kReleaseDay) {
          added = DayBetween(game_start, kReleaseDay - 1);
        } else {
          if (flag == 1) flag = 2;
          added = DayBetween(std::max(game_start, kReleaseDay), kLastDay);
        }
        row.SetInteger("flag", flag);
        // Only flagged entries get a web page name; the round keeps the page names of repeated
        // titles apart.
        if (flag > 0) row.SetString("seite", PageName(pick.Title, pick.Round));
        row.SetFloat("AponDate", DayNumberOf(added));
      } else {
        // own entries get their own, later lower limit for the date.
        added = DayBetween(std::max(game_start, Day(2004, 1, 1)), kLastDay);
      }
      row.SetDate("ADate", added);
      if (konsole) row.SetDate("Datum", added);
      // An update must come at least 30 days after the entry was added; the added + 30 < kLastDay
      // test keeps that range non-empty.
      if (!own && flag > 0 && rng_.Chance(20) && added + 30 < kLastDay) {
        const TDateTime updated = DayBetween(added + 30, kLastDay);
        row.SetDate("UDate", updated);
        row.SetFloat("UponDate", DayNumberOf(updated));
        if (konsole) row.SetDate("datumup", updated);
      }
      if (rng_.Chance(10) && added + 1 < kLastDay)
        row.SetDate("EDate", DayBetween(added + 1, kLastDay));

      // Attachments first decided, so the flags agree with the rows written below. The
      // second entry of every catalogue has all of them, so that every table has rows
      // however small the catalogue.
      const bool all = k == 1;
      const bool note = rng_.Chance(6) || all;
      const bool picture = rng_.Chance(3) || all;
      // When files are chosen there are one to three of them, and Fileflag below follows this
      // count.
      const int files = rng_.Chance(3) || all ? rng_.Between(1, 3) : 0;
      const bool favourite = rng_.Chance(4) || all;
      const int links = rng_.Chance(5) || all ? rng_.Between(1, 2) : 0;

      row.SetString("Noteflag", note ? "Yes" : "No");
      row.SetString("Fileflag", files > 0 ? "Yes" : "No");
      row.SetString("FileFlag1", "No");
      row.SetString("Graphicflag", picture ? "Yes" : "No");
      // Flag 0 entries get a count below 5; other entries get either a large count from 20 to 500
      // or one below 20.
      row.SetInteger("wieoft", flag == 0         ? rng_.Below(5)
                               : rng_.Chance(20) ? rng_.Between(20, 500)
                                                 : rng_.Below(20));
      row.SetInteger("favorit", favourite ? 1 : 0);
      row.SetInteger("rate", rng_.Chance(60) ? 0 : rng_.Between(1, 5));
      row.SetString("year", std::to_string(pick.Game->Year));
      if (dev != nullptr) row.SetString("Devurl", dev->Url);
      if (konsole || own) {
        row.SetString("System", pick.System);
        row.SetString("art", pick.Kind);
      }
      if (own) row.SetInteger("own", 1);
      // The ID is stored as an auto-increment value equal to k + 1, the same number the satellite
      // rows use as their link.
      TETblValue key;
      key.SetAutoInc(id);
      row.Set("ID", key);
      sink_(table.Table, row);

      // One note row carries both the note text and the screenshot, so it is written when either
      // of them is chosen.
      if (note || picture) {
        TCatalogueRow n;
        n.SetInteger(table.NoteLinkField, id);
        if (note) n.SetMemo("Note", NoteText(pick.Title, rng_));
        if (picture) {
          n.SetBytes("Graphic", kFtGraphic,
                     MakeSmallBitmap(rng_.Between(16, 48), rng_.Between(12, 36), rng_.Next()));
          n.SetString("Graphicname", "screen" + std::to_string(id) + ".bmp");
        }
        sink_(table.NoteTable, n);
      }
      for (int f = 0; f < files; ++f) {
        // A kind is drawn for each file, so one entry may get the same file name twice.
        const auto& kind = kFileKinds[rng_.Below(static_cast<int32_t>(std::size(kFileKinds)))];
        TCatalogueRow r;
        r.SetInteger(table.FileLinkField, id);
        TETblValue ido;
        // ido counts the files of the whole table from 1, not per entry.
        ido.SetAutoInc(++file_key);
        r.Set("ido", ido);
        r.SetString("filename", kind[0]);
        std::vector<uint8_t> bytes;
        if (kind[0].ends_with(".bmp")) {
          bytes = MakeSmallBitmap(32, 32, rng_.Next());
        } else if (kind[0].ends_with(".sav")) {
          bytes.resize(static_cast<size_t>(rng_.Between(200, 4000)));
          for (uint8_t& b : bytes) b = static_cast<uint8_t>(rng_.Below(256));
        } else {
          // Text files hold a tips list converted to the ANSI code page, so the stored bytes are
          // not UTF-8.
          const std::string text = Utf8ToAnsi(HintBody(pick.Title, true, rng_));
          bytes.assign(text.begin(), text.end());
        }
        r.SetBytes("File", kFtBlob, bytes);
        r.SetMemo("filetext", kind[1]);
        sink_(table.FileTable, r);
      }
      if (favourite) {
        TCatalogueRow fav;
        fav.SetInteger("ID", id);
        fav.SetString("Titel", pick.Title);
        if (konsole || own) fav.SetString("System", pick.System);
        sink_(table.FavouriteTable, fav);
      }
      for (int l = 0; l < links; ++l) {
        TCatalogueRow g;
        g.SetInteger("id", id);
        g.SetInteger("tabelle", table.Tabelle);
        // The first link of an entry goes to the developer's site when the developer is known;
        // further links, and all links without a developer, use a random site.
        g.SetString("url",
                    l == 0 && dev != nullptr
                        ? std::string(dev->Url)
                        : std::string(rng_.Pick(std::span<const TLinkSite>(kLinkSites)).Url));
        TETblValue counter;
        counter.SetAutoInc(++gamelink_key_);
        // The counter keeps rising across all four entry tables, so every gamelink row gets a
        // distinct value.
        g.Set("satzzähler", counter);
        sink_("gamelink", g);
      }
    }
  }

  // Writes one urlman row per site with IDs from 1. kinds[i / 3] gives the kind of each group of
  // three sites, so kLinkSites must hold three sites for every entry of LinkKinds().
  void Links() {
    const auto kinds = LinkKinds();
    for (size_t i = 0; i < std::size(kLinkSites); ++i) {
      const TLinkSite& site = kLinkSites[i];
      TCatalogueRow r;
      TETblValue id;
      id.SetAutoInc(static_cast<int32_t>(i + 1));
      r.Set("ID", id);
      r.SetString("Titel", site.Title);
      r.SetString("art", kinds[i / 3]);
      r.SetString("url", site.Url);
      std::string host(site.Url.substr(7));
      host = host.substr(0, host.find('/'));
      if (host.starts_with("www.")) host = host.substr(4);
      r.SetString("email", "webmaster@" + host);
      r.SetDate("date", DayBetween(Day(2010, 1, 1), kLastDay));
      r.SetMemo("Text", rng_.Pick(std::span<const std::string_view>(kLinkComments)));
      // Every fourth site, starting with the first, gets an 88 x 31 logo, and its Graphicflag says
      // so.
      const bool logo = i % 4 == 0;
      if (logo) r.SetBytes("Graphic", kFtGraphic, MakeSmallBitmap(88, 31, rng_.Next()));
      r.SetInteger("Graphicflag", logo ? 1 : 0);
      sink_("urlman", r);
    }
  }

  void Updates() {
    for (size_t i = 0; i < std::size(kUpdateIssues); ++i) {
      TCatalogueRow r;
      TETblValue id;
      id.SetAutoInc(static_cast<int32_t>(i + 1));
      r.Set("ID", id);
      r.SetString("Issue", kUpdateIssues[i]);
      r.SetString("OK", i < 5 ? "Yes" : "No");
      sink_("update", r);
    }
  }

  // Writes one fixed row per option ID. Row 31 gets no font colour, and its empty font name is
  // skipped by SetString, so only its color value is stored.
  void Options() {
    struct TOption {
      int32_t Id;
      std::string_view Font;
      int32_t FontColor;
      int32_t Color;
    };
    // 0x00BBGGRR colours: black text; white or pale text views; 31 holds the skin (55: none).
    static constexpr TOption kOptions[] = {{1, "Tahoma", 0x000000, 0xFFFFFF},
                                           {2, "Tahoma", 0x000000, 0xFFFFFF},
                                           {13, "Tahoma", 0x000000, 0xFFFFFF},
                                           {14, "Courier New", 0x000000, 0xFFFFFF},
                                           {25, "Courier New", 0x400000, 0xF0FBFF},
                                           {26, "Courier New", 0x000000, 0xFFFFFF},
                                           {31, "", 0, 55}};
    for (const TOption& o : kOptions) {
      TCatalogueRow r;
      r.SetInteger("ID", o.Id);
      r.SetString("fontname", o.Font);
      if (o.Id != 31) r.SetInteger("fontcolor", o.FontColor);
      r.SetInteger("color", o.Color);
      sink_("options", r);
    }
  }

  // A reference to the caller's options; it must stay valid while the generator runs.
  const TCatalogueContentOptions& options_;
  const TCatalogueRowSink& sink_;
  // The one generator behind every random choice in the catalogue.
  TCatalogueRandom rng_;
  std::vector<const TGameTitle*> pc_cheat_order_, pc_walk_order_, console_order_;
  // The last satzzähler value handed out; it is shared by all entry tables.
  int32_t gamelink_key_ = 0;
};

}  // namespace

// Linear search using AnsiSameText, so field names match without regard to case; returns null when
// the field was never set.
const TETblValue* TCatalogueRow::Find(std::string_view field) const {
  for (const auto& [name, value] : Values)
    if (AnsiSameText(name, field)) return &value;
  return nullptr;
}

// Replacing a value keeps the field's first position and its original spelling. New fields go to
// the end, so the row keeps the order in which fields were first set.
void TCatalogueRow::Set(std::string_view field, TETblValue value) {
  for (auto& [name, v] : Values) {
    if (AnsiSameText(name, field)) {
      v = std::move(value);
      return;
    }
  }
  Values.emplace_back(std::string(field), std::move(value));
}

// An empty string is not stored, which leaves the field absent or leaves an earlier value in
// place.
void TCatalogueRow::SetString(std::string_view field, std::string_view utf8) {
  if (utf8.empty()) return;
  TETblValue v;
  v.SetString(utf8);
  Set(field, std::move(v));
}

void TCatalogueRow::SetInteger(std::string_view field, int32_t value) {
  TETblValue v;
  v.SetInteger(value);
  Set(field, std::move(v));
}

void TCatalogueRow::SetFloat(std::string_view field, double value) {
  TETblValue v;
  v.SetFloat(value);
  Set(field, std::move(v));
}

void TCatalogueRow::SetDate(std::string_view field, TDateTime value) {
  TETblValue v;
  v.SetDate(value);
  Set(field, std::move(v));
}

// Like SetString, an empty memo leaves the field unset.
void TCatalogueRow::SetMemo(std::string_view field, std::string_view utf8) {
  if (utf8.empty()) return;
  TETblValue v;
  v.SetMemo(utf8);
  Set(field, std::move(v));
}

void TCatalogueRow::SetBytes(std::string_view field, TFieldType type,
                             std::span<const uint8_t> bytes) {
  TETblValue v;
  v.SetRaw(type, bytes);
  Set(field, std::move(v));
}

// Uses at least 4 entries. Walk gets a fifth, konsole three tenths and own a twentieth, each at
// least 1, and cheat takes the rest. 100 gives walk 20, konsole 30, own 5 and cheat 45; 4 gives 1
// of each.
TCatalogueEntryCounts SplitCatalogueEntries(int32_t entries) {
  entries = std::max(entries, 4);
  TCatalogueEntryCounts c;
  c.Walk = std::max(1, entries / 5);
  c.Konsole = std::max(1, entries * 3 / 10);
  c.Own = std::max(1, entries / 20);
  c.Cheat = entries - c.Walk - c.Konsole - c.Own;
  return c;
}

void GenerateCatalogueContent(const TCatalogueContentOptions& options,
                              const TCatalogueRowSink& sink) {
  // The generator lives only for this call, so the references it keeps to options and sink are
  // valid throughout.
  TGenerator(options, sink).Run();
}

// Builds an uncompressed 24-bit BMP file: a 14-byte file header and a 40-byte info header, 54
// bytes in all, followed by rows padded to a multiple of four bytes. With a width of 33 a row
// needs 99 bytes and is padded to (99 + 3) / 4 * 4 = 100.
std::vector<uint8_t> MakeSmallBitmap(int32_t width, int32_t height, uint32_t rng_seed) {
  TCatalogueRandom rng(rng_seed);
  const int32_t row_size = (width * 3 + 3) / 4 * 4;
  const int32_t image_size = row_size * height;
  std::vector<uint8_t> bmp(static_cast<size_t>(54 + image_size), 0);
  auto put16 = [&](size_t at, uint32_t v) {
    bmp[at] = static_cast<uint8_t>(v);
    bmp[at + 1] = static_cast<uint8_t>(v >> 8);
  };
  auto put32 = [&](size_t at, uint32_t v) {
    put16(at, v & 0xFFFF);
    put16(at + 2, v >> 16);
  };
  bmp[0] = 'B';
  bmp[1] = 'M';
  // The header holds the file size, the pixel offset 54, the info header size 40, the width and
  // the height, one plane and 24 bits per pixel. The compression field at offset 30 stays 0, which
  // means uncompressed.
  put32(2, static_cast<uint32_t>(bmp.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<uint32_t>(width));
  put32(22, static_cast<uint32_t>(height));
  put16(26, 1);
  put16(28, 24);
  put32(34, static_cast<uint32_t>(image_size));
  put32(38, 2835);  // 72 dpi
  put32(42, 2835);
  // Two colours in diagonal stripes over a gradient.
  const uint8_t c1[3] = {static_cast<uint8_t>(rng.Below(256)), static_cast<uint8_t>(rng.Below(256)),
                         static_cast<uint8_t>(rng.Below(256))};
  const uint8_t c2[3] = {static_cast<uint8_t>(rng.Below(256)), static_cast<uint8_t>(rng.Below(256)),
                         static_cast<uint8_t>(rng.Below(256))};
  const int32_t stripe = rng.Between(3, 8);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      // The parity of (x + y) / stripe alternates between the two colours in diagonal bands stripe
      // pixels wide; with stripe 4, x + y from 0 to 3 uses c1 and from 4 to 7 uses c2.
      const uint8_t* c = ((x + y) / stripe) % 2 == 0 ? c1 : c2;
      const size_t at = static_cast<size_t>(54 + y * row_size + x * 3);
      for (int k = 0; k < 3; ++k)
        bmp[at + static_cast<size_t>(k)] = static_cast<uint8_t>((c[k] + y * 4) & 0xFF);
    }
  }
  return bmp;
}

int32_t DayNumberOf(TDateTime value) {
  // floor drops the time of day; for values below zero it rounds down, not towards zero.
  return static_cast<int32_t>(std::floor(value));
}

}  // namespace hv
