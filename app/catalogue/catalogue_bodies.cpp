/*
 * Builds the plain-text bodies of generated catalogue entries (cheat lists, walkthroughs, numbered
 * hints or tips, and short notes) from fixed word and sentence tables. Each public function writes
 * one or more heading lines, then draws its counts, sentences and fill-in words from the caller's
 * TCatalogueRandom. The text therefore depends on that generator's state and on the order of
 * calls, and any extra or missing draw shifts everything generated afterwards. Fill replaces {X}
 * placeholders, Paragraph joins filled sentences, and Line appends each piece with a CR LF ending.
 */
#include "app/catalogue/catalogue_bodies.h"

#include <algorithm>
#include <array>
#include <span>

namespace hv {
namespace {

using Words = std::span<const std::string_view>;

// Every line written through Line ends with this pair, including the last line of a body.
constexpr std::string_view kEol = "\r\n";

// Three-letter pieces that PcCode strings together into a made-up console command.
constexpr std::string_view kSyllables[] = {"zap", "mox", "tri", "vel", "kor", "lum", "dex",
                                           "fin", "gar", "pix", "qua", "rho", "sul", "tam",
                                           "vex", "wiz", "yor", "zen", "bam", "cro", "dun"};

// Effect names shared by both cheat layouts; each cheat draws one on its own, so nothing stops the
// same effect from appearing twice in one list.
constexpr std::string_view kEffects[] = {"God mode",
                                         "All weapons",
                                         "Full ammunition",
                                         "Infinite health",
                                         "Unlock all levels",
                                         "Walk through walls",
                                         "Invisibility",
                                         "Add 10000 gold",
                                         "Skip current mission",
                                         "Slow motion",
                                         "Big head mode",
                                         "Max out all skills",
                                         "Unlimited money",
                                         "Reveal the whole map",
                                         "Instant build",
                                         "No reloading",
                                         "Super jump",
                                         "Kill all enemies on screen",
                                         "Freeze time",
                                         "Toggle fog",
                                         "Spawn a vehicle",
                                         "Full armour",
                                         "All keys",
                                         "Level select"};

// The introduction of a PC cheat list; one is chosen per body and printed before the codes.
constexpr std::string_view kPcEntries[] = {
    "Press ~ during the game to open the console, then type one of these codes and press "
    "Enter:",
    "Start the game with the parameter -devmode, press F2 during play and enter:",
    "Type the following codes during play (no console needed, a sound confirms each code):",
    "Pause the game, hold Shift and type one of these words:"};

// The closing remark printed after the PC code list, separated from it by an empty line.
constexpr std::string_view kPcNotes[] = {
    "Codes are case-sensitive.", "Using a code disables achievements for the current save.",
    "Enter the same code again to switch its effect off.",
    "Some codes only work after the first mission.", "Save your game before you use any code."};

// Button names per controller family; ButtonsOf selects one array and ButtonSequence mixes its
// entries with kPadDirections.
constexpr std::string_view kSonyButtons[] = {"Square", "Circle", "Triangle", "X",
                                             "L1",     "R1",     "L2",       "R2"};
constexpr std::string_view kXboxButtons[] = {"A", "B", "X", "Y", "LB", "RB", "LT", "RT"};
constexpr std::string_view kNintendoButtons[] = {"A", "B", "X", "Y", "L", "R", "Z", "Start"};
constexpr std::string_view kPadDirections[] = {"Up", "Down", "Left", "Right"};

// The instruction line printed before each console button sequence, drawn anew for every effect.
constexpr std::string_view kConsoleEntries[] = {
    "At the title screen, enter this sequence quickly; a sound confirms it:",
    "Pause the game, hold L and enter:", "On the main menu, highlight \"Options\" and enter:",
    "During play, pause and enter the following sequence:"};

// The fill-in words keep their article, so the templates insert them without one; Capitalised
// fixes a sentence or chapter name that starts with one.
constexpr std::string_view kPlaces[] = {
    "the Old Harbour",    "the Crystal Caves",  "the Sunken Temple",  "the Iron Fortress",
    "the Northern Woods", "the Abandoned Mine", "the Sky Bridge",     "the Research Station",
    "the Desert Outpost", "the Clock Tower",    "the Flooded Sewers", "the Royal Gardens",
    "the Frozen Lake",    "the Smugglers' Den", "the Castle Keep",    "the Power Plant"};

constexpr std::string_view kItems[] = {
    "the rusty key",      "the signal flare", "the blue keycard",   "the crowbar",
    "the map fragment",   "the lantern",      "the silver amulet",  "the fuse",
    "the grappling hook", "the medkit",       "the ancient scroll", "the valve handle"};

constexpr std::string_view kEnemies[] = {"guards",    "drones",  "wolves",  "mercenaries",
                                         "skeletons", "turrets", "spiders", "soldiers"};

constexpr std::string_view kBosses[] = {"the Warden",    "the Iron Golem",    "the Swamp Queen",
                                        "the Commander", "the Twin Serpents", "the Night Rider"};

constexpr std::string_view kDirections[] = {"left", "right", "north", "south", "east", "west"};

// Sentence templates: {P} place, {I} item, {E} enemies, {B} boss, {D} direction.
constexpr std::string_view kWalkSentences[] = {
    "Follow the path to the {D} until you reach {P}.",
    "Search the crates near the entrance to find {I}.",
    "A group of {E} waits behind the gate; lure them out one at a time.",
    "Use {I} on the locked door to the {D}.",
    "Climb the ladder and cross the roof towards {P}.",
    "Save your game here: the next part is hard.",
    "Stay in the shadows, the {E} cannot see you there.",
    "Pull the lever on the {D} wall to open the passage.",
    "Collect the ammunition in the side room before you go on.",
    "Talk to the old man at the fire; he tells you where to find {I}.",
    "Jump across the broken bridge while the platform is up.",
    "Take the lift down and follow the corridor to {P}.",
    "The {E} come in three waves; stand near the door and keep moving.",
    "Behind the waterfall is a hidden room with a health upgrade.",
    "Go back the way you came; the door to the {D} is open now."};

constexpr std::string_view kBossSentences[] = {
    "{B} attacks with a charge; step aside and hit the back.",
    "When {B} glows red, hide behind the pillars until the attack ends.",
    "Shoot the weak spots on {B}'s arms first, then the head.",
    "{B} calls {E} for help; deal with them before you continue."};

constexpr std::string_view kHintSentences[] = {
    "Explore every corner of {P}: a secret room holds extra supplies.",
    "Keep {I}; you need it much later in the game.",
    "The {E} are weak against fire, so save your incendiary ammunition for them.",
    "Sell items you do not need to the trader in {P}.",
    "Upgrade your armour before you face {B}.",
    "Crouching makes you harder to hit and improves your aim.",
    "Quick-save often, especially before long jumps.",
    "Listen for the music change: it tells you that {E} are near.",
    "Side missions in {P} give the best experience early on.",
    "Break the barrels to the {D} of every checkpoint for hidden coins.",
    "You can skip most of {P} by taking the ledge on the {D} side.",
    "On the hardest setting, {B} ignores decoys; use cover instead."};

constexpr std::string_view kNoteSentences[] = {
    "Worked for me with the latest patch.",
    "The code for full ammunition did not work in the demo.",
    "Finished on normal difficulty in about 12 hours.",
    "Remember: the second chapter has a hidden level.",
    "My brother found a shortcut in {P}.",
    "Keep {I} for the last chapter!",
    "Tried this on the German version, works too.",
    "Print this out before the weekend session."};

// Copies the pattern and replaces each three-character group {X} with a random word from the table
// for X. An unknown letter keeps the group as written, and a '{' without a '}' two places later is
// copied as an ordinary character. For example, "Use {I} on the locked door to the {D}." costs two
// draws, one item and one direction.
std::string Fill(std::string_view pattern, TCatalogueRandom& rng) {
  std::string out;
  for (size_t i = 0; i < pattern.size(); ++i) {
    // The i + 2 bound keeps the read of the closing brace inside the pattern.
    if (pattern[i] == '{' && i + 2 < pattern.size() && pattern[i + 2] == '}') {
      switch (pattern[i + 1]) {
        case 'P':
          out += rng.Pick(Words(kPlaces));
          break;
        case 'I':
          out += rng.Pick(Words(kItems));
          break;
        case 'E':
          out += rng.Pick(Words(kEnemies));
          break;
        case 'B':
          out += rng.Pick(Words(kBosses));
          break;
        case 'D':
          out += rng.Pick(Words(kDirections));
          break;
        default:
          out.append(pattern.substr(i, 3));
      }
      // Skips the letter and the closing brace; the loop's own increment then moves past the
      // group.
      i += 2;
    } else {
      out += pattern[i];
    }
  }
  return out;
}

// The first letter in upper case (templates may start with a placeholder).
std::string Capitalised(std::string text) {
  // Only ASCII a-z is raised: subtracting 32 maps 'a' (97) to 'A' (65), and other bytes stay as
  // they are.
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 32);
  return text;
}

// Draws count sentences from the given table, fills and capitalises each, and joins them with
// single spaces on one line; a count of 0 yields an empty string.
std::string Paragraph(Words sentences, int count, TCatalogueRandom& rng) {
  std::string out;
  for (int i = 0; i < count; ++i) {
    if (i > 0) out += ' ';
    out += Capitalised(Fill(rng.Pick(sentences), rng));
  }
  return out;
}

// Joins two or three syllables and may append a number; "zap" and "vel" with the number 7 give
// "zapvel7".
std::string PcCode(TCatalogueRandom& rng) {
  std::string code;
  const int parts = rng.Between(2, 3);
  for (int i = 0; i < parts; ++i) code += rng.Pick(Words(kSyllables));
  if (rng.Chance(40)) code += std::to_string(rng.Between(1, 99));
  return code;
}

// Names starting with "Playstation", or equal to "Sony PSP", get kSonyButtons, and names starting
// with "XBox" get kXboxButtons. Every other name, including an unknown one, falls back to
// kNintendoButtons.
Words ButtonsOf(std::string_view system) {
  if (system.starts_with("Playstation") || system == "Sony PSP") return kSonyButtons;
  if (system.starts_with("XBox")) return kXboxButtons;
  return kNintendoButtons;
}

// Writes between 4 and 10 entries joined by ", "; an entry is a pad direction when Chance(45)
// succeeds and a button of the given layout otherwise.
std::string ButtonSequence(Words buttons, TCatalogueRandom& rng) {
  std::string seq;
  const int length = rng.Between(4, 10);
  for (int i = 0; i < length; ++i) {
    if (i > 0) seq += ", ";
    seq += rng.Chance(45) ? rng.Pick(Words(kPadDirections)) : rng.Pick(buttons);
  }
  return seq;
}

// With no text this writes an empty line, which the bodies use to separate paragraphs.
void Line(std::string& out, std::string_view text = {}) {
  out += text;
  out += kEol;
}

}  // namespace

// The title and the "Cheat Codes" heading come first. For "PC" there follow one introduction line
// and count code lines, then a closing note. Every other system gets, for each cheat, an effect
// line, an instruction line, a button sequence and an empty line. In either layout a hint
// paragraph may be added at the end.
std::string CheatBody(std::string_view title, std::string_view system, TCatalogueRandom& rng) {
  std::string out;
  Line(out, title);
  Line(out, "Cheat Codes");
  Line(out);
  const int count = rng.Between(3, 10);
  // Only the exact string "PC" selects the command layout; Body in the content generator maps its
  // "Walk" and "Atari" systems to it.
  if (system == "PC") {
    Line(out, rng.Pick(Words(kPcEntries)));
    Line(out);
    for (int i = 0; i < count; ++i) {
      std::string code = PcCode(rng);
      // Pads short codes with spaces to 16 characters so the " - " column lines up; "zapvel7" gets
      // 9 spaces. resize never shortens, so a longer code keeps its length and pushes its effect
      // further right.
      code.resize(std::max<size_t>(code.size(), 16), ' ');
      Line(out, code + " - " + std::string(rng.Pick(Words(kEffects))));
    }
    Line(out);
    Line(out, rng.Pick(Words(kPcNotes)));
  } else {
    const Words buttons = ButtonsOf(system);
    for (int i = 0; i < count; ++i) {
      Line(out, std::string(rng.Pick(Words(kEffects))) + ":");
      Line(out, rng.Pick(Words(kConsoleEntries)));
      Line(out, ButtonSequence(buttons, rng));
      Line(out);
    }
  }
  // The hint comes after an extra empty line and holds one to three sentences from kHintSentences.
  if (rng.Chance(30)) {
    Line(out);
    Line(out, "Hint:");
    Line(out, Paragraph(kHintSentences, rng.Between(1, 3), rng));
  }
  return out;
}

// The title line is underlined with a fixed 34 '=' characters, whatever the title's length. There
// are between 3 and 9 chapters, numbered from 1; each holds one to three walk paragraphs and may
// add a boss fight.
std::string WalkthroughBody(std::string_view title, TCatalogueRandom& rng) {
  std::string out;
  Line(out, std::string(title) + " - Walkthrough");
  Line(out, std::string(34, '='));
  Line(out);
  const int chapters = rng.Between(3, 9);
  for (int c = 1; c <= chapters; ++c) {
    // Capitalised turns a place such as "the Frozen Lake" into "The Frozen Lake" for the chapter
    // name.
    Line(out, "Chapter " + std::to_string(c) + ": " + Capitalised(Fill("{P}", rng)));
    Line(out);
    const int paragraphs = rng.Between(1, 3);
    for (int p = 0; p < paragraphs; ++p) {
      Line(out, Paragraph(kWalkSentences, rng.Between(3, 6), rng));
      Line(out);
    }
    if (rng.Chance(35)) {
      Line(out, "Boss fight:");
      Line(out, Paragraph(kBossSentences, rng.Between(2, 3), rng));
      Line(out);
    }
  }
  // The closing line has no CR LF after it other than its own, and no empty line before the last
  // chapter's final blank.
  Line(out, "Congratulations, you have finished the game!");
  return out;
}

// With tips each item is a single sentence and there are 3 to 6 items; hints give 4 to 9 items of
// one to three sentences each. In both modes items are numbered from 1 as "1. ".
std::string HintBody(std::string_view title, bool tips, TCatalogueRandom& rng) {
  std::string out;
  Line(out, std::string(title) + (tips ? " - Tips" : " - Hints"));
  Line(out);
  const int count = tips ? rng.Between(3, 6) : rng.Between(4, 9);
  for (int i = 1; i <= count; ++i) {
    const std::string text = tips ? Capitalised(Fill(rng.Pick(Words(kHintSentences)), rng))
                                  : Paragraph(kHintSentences, rng.Between(1, 3), rng);
    Line(out, std::to_string(i) + ". " + text);
  }
  return out;
}

// Writes its CR LF endings directly instead of through Line, with no empty line between the
// heading and its one to three sentences.
std::string NoteText(std::string_view title, TCatalogueRandom& rng) {
  std::string out = "Note on " + std::string(title) + ":";
  out += kEol;
  const int count = rng.Between(1, 3);
  for (int i = 0; i < count; ++i) {
    out += Capitalised(Fill(rng.Pick(Words(kNoteSentences)), rng));
    out += kEol;
  }
  return out;
}

}  // namespace hv
