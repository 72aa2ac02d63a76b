/*
 * Turns level text into a grid of walls with a start and a legend, and writes such a level back as
 * text. parseLevel runs a LevelParser, which reads header lines up to "map", then the drawing,
 * then floods the grid from the start to check that no way leads to its edge. Failures in reading
 * and writing return false with a message in the error string. installLevel copies a level over
 * the global grid and start values. standsInside relies on the cells the flood marked, so it needs
 * a level that parsed. roomLevelText builds a level from the built-in table and passes it to
 * writeLevelText.
 */
#include "world/level.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <stdexcept>

#include "platform/pc.h"

// The four values begin as the built-in room's. installLevel replaces them together with
// worldGrid, so that the start and the flicker face belong to the walls in use.
Fixed startX = kRoomStartX;
Fixed startY = kRoomStartY;
Angle startAngle = kRoomStartAngle;
FlickerFace flickerFace = kRoomFlicker;

namespace {

constexpr std::string_view kFirstLine = "velmora level 1";
constexpr int kMaxMapLines = 2 * kGridSize;
constexpr int kMaxMapColumns = 2 * kGridSize;

// A message's place: the file, a line and, when it names one, a character (both from 1).
class Reporter {
public:
    // Both strings are held by reference and must outlive the reporter; the message goes straight
    // into the caller's error string.
    Reporter(const std::string& fileName, std::string& error) : fileName_(fileName), error_(error) { }

    bool at(int line, int character, const std::string& what)
    {
        error_ = fileName_ + ":" + std::to_string(line);
        if (character > 0) {
            error_ += ":" + std::to_string(character);
        }
        error_ += ": " + what;
        return false;
    }

private:
    const std::string& fileName_;
    std::string& error_;
};

// The text is a view into the level's text, not a copy, so a word is valid only as long as that
// text is.
struct Word {
    std::string_view text;
    int column = 0;   // from 1
};

// A run of spaces counts as one gap, and the columns still point into the unsplit line: "face  A"
// gives "face" at 1 and "A" at 7. Tabs need no care here because checkCharacters has already
// refused them.
std::vector<Word> splitWords(std::string_view line)
{
    std::vector<Word> words;
    size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ') {
            ++i;
            continue;
        }
        const size_t start = i;
        while (i < line.size() && line[i] != ' ') {
            ++i;
        }
        words.push_back({line.substr(start, i - start), static_cast<int>(start) + 1});
    }
    return words;
}

std::string quoted(std::string_view text)
{
    return "\"" + std::string(text) + "\"";
}

std::string charName(char c)
{
    return std::string("'") + c + "'";
}

// A decimal: an optional minus, digits, and a fraction after a point. Short enough that its
// value is far inside a double's exact range of whole numbers.
bool parseDecimal(std::string_view text, double& value)
{
    if (text.empty() || text.size() > 24) {
        return false;
    }
    size_t i = text[0] == '-' ? 1 : 0;
    size_t digits = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        ++i;
        ++digits;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        size_t fraction = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            ++i;
            ++fraction;
        }
        // A point must have a digit after it, so "1." fails here; ".5" and "-.5" fail below
        // because no digit stands before the point.
        if (fraction == 0) {
            return false;
        }
    }
    // Anything left over, such as an exponent or a plus sign, makes the word invalid. strtod
    // therefore sees only the plain form checked above, and its end pointer is not needed.
    if (i != text.size() || digits == 0) {
        return false;
    }
    value = std::strtod(std::string(text).c_str(), nullptr);
    return true;
}

// A whole number of at most six digits, with an optional minus.
bool parseWhole(std::string_view text, int& value)
{
    // The sign is not counted as a digit: "-123456" passes, "1234567" does not. A lone "-" or an
    // empty word has no digits and fails. Six digits keep v at 999999 or less, so the sum cannot
    // overflow an int.
    const size_t sign = !text.empty() && text[0] == '-' ? 1 : 0;
    if (text.size() == sign || text.size() > sign + 6) {
        return false;
    }
    int v = 0;
    for (size_t i = sign; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return false;
        }
        v = v * 10 + (text[i] - '0');
    }
    value = sign != 0 ? -v : v;
    return true;
}

// A ray passes an open or a see-through face; the player passes any face that does not block.
bool crossable(const WallFace& face)
{
    // A see-through face counts as crossable even when it blocks the player, because rays go on
    // behind it and need a closed world there too. A solid or mirror face is crossable only once
    // its Blocking flag is cleared.
    const uint16_t kind = face.kind;
    return kind == WallKind::Open || (kind & ~WallKind::Blocking) == WallKind::Masked ||
           (kind & WallKind::Blocking) == 0;
}

// Where a face stands in the drawing, from 0: faceY of (x, y) is character 2x + 1 of line 2y,
// faceX character 2x of line 2y + 1.
struct DrawnPlace {
    int line = 0;
    int character = 0;
};

DrawnPlace placeOf(int x, int y, bool onX)
{
    return onX ? DrawnPlace{2 * y + 1, 2 * x} : DrawnPlace{2 * y, 2 * x + 1};
}

bool blocks(const MapCell (&grid)[kGridSize][kGridSize], int x, int y, bool onX)
{
    // A place outside the grid has no face and does not block. onBlockingLine depends on this when
    // it asks for the cell left of column 0 or above row 0.
    if (x < 0 || y < 0 || x >= kGridSize || y >= kGridSize) {
        return false;
    }
    const MapCell& cell = grid[y][x];
    return ((onX ? cell.faceX.kind : cell.faceY.kind) & WallKind::Blocking) != 0;
}

// A point exactly on a grid line where a blocking face stands; at a corner, any of the four
// faces that meet there.
bool onBlockingLine(const MapCell (&grid)[kGridSize][kGridSize], Fixed x, Fixed y)
{
    // Coordinates have 16 fraction bits: the high part is the cell, and a low part of zero means
    // the point is exactly on that cell's left or upper line.
    const int cx = x >> 16;
    const int cy = y >> 16;
    const bool onLineX = (x & 0xFFFF) == 0;
    const bool onLineY = (y & 0xFFFF) == 0;
    // At x = 3.0, y = 2.5 only faceX of cell (3, 2) matters. At the corner (3.0, 2.0) the faceX of
    // (3, 1) ends there too, and below the faceY of (3, 2) and of (2, 2) are tested.
    if (onLineX && (blocks(grid, cx, cy, true) || (onLineY && blocks(grid, cx, cy - 1, true)))) {
        return true;
    }
    return onLineY && (blocks(grid, cx, cy, false) || (onLineX && blocks(grid, cx - 1, cy, false)));
}

// A step from one cell to its neighbour through one face; the neighbour may be outside the grid.
struct Crossing {
    // The from cell is the one being left. It differs from the face's cell for steps right and
    // down, where the face belongs to the neighbour.
    int fromX = 0;
    int fromY = 0;
    int faceX = 0;   // the cell whose face is crossed
    int faceY = 0;
    bool onX = false;
};

// An object serves for one parse: lines_ and the remembered line numbers are not reset. lines_ and
// drawing_ are views into the text, which must stay alive and unchanged meanwhile.
class LevelParser {
public:
    LevelParser(std::string_view text, const std::string& fileName, Level& level, std::string& error)
        : text_(text), report_(fileName, error), level_(level)
    { }

    bool parse()
    {
        // Clearing first keeps data of an earlier level out of this one. After a failure the level
        // holds whatever had been read so far and must not be installed.
        level_ = Level{};
        splitLines();
        // The match is exact, so a trailing space fails, though a carriage return has already been
        // cut off. Empty text has no lines and is reported here as well.
        if (lines_.empty() || lines_[0] != kFirstLine) {
            return report_.at(1, 0, "the first line must be " + quoted(kFirstLine));
        }
        // This comes before any word is read, so later messages can quote words from the text
        // without carrying control bytes into the output.
        if (!checkCharacters()) {
            return false;
        }
        size_t n = 1;
        for (; n < lines_.size(); ++n) {
            const std::string_view line = lines_[n];
            const std::vector<Word> words = splitWords(line);
            if (words.empty()) {
                continue;
            }
            // A comment is kept from its # onward, without leading spaces, so that writeLevelText
            // can put it back. After the "map" line a # has no such meaning and is an ordinary
            // face character.
            if (words[0].text[0] == '#') {
                level_.comments.emplace_back(line.substr(static_cast<size_t>(words[0].column - 1)));
                continue;
            }
            const int lineNumber = static_cast<int>(n) + 1;
            const std::string_view key = words[0].text;
            bool ok = false;
            // Nothing may follow "map" on its line. The loop ends here, so header lines cannot
            // come after the drawing.
            if (key == "map") {
                if (words.size() > 1) {
                    return unknownWord(lineNumber, words[1]);
                }
                break;
            }
            if (key == "name") {
                ok = parseName(lineNumber, line, words);
            } else if (key == "start") {
                ok = parseStart(lineNumber, words);
            } else if (key == "flicker") {
                ok = parseFlicker(lineNumber, words);
            } else if (key == "face") {
                ok = parseFace(lineNumber, words);
            } else {
                return report_.at(lineNumber, words[0].column, "unknown line " + quoted(key));
            }
            if (!ok) {
                return false;
            }
        }
        if (n >= lines_.size()) {
            return report_.at(static_cast<int>(lines_.size()), 0, "no \"map\" line ends the header");
        }
        mapLine_ = static_cast<int>(n) + 1;
        // Name and flicker may be missing, but the start may not: the flood that proves the level
        // closed begins in its cell.
        if (startLine_ == 0) {
            return report_.at(mapLine_, 0, "no \"start\" line before the map");
        }
        // The order matters: readMap fills the grid that both checks read, and checkClosed fills
        // level_.inside only if it finds no leak.
        return readMap(n + 1) && checkStart() && checkClosed();
    }

private:
    void splitLines()
    {
        // A newline at the end of the text does not make an extra empty line, while empty lines in
        // between are kept, because line numbers and the drawing's even and odd lines depend on
        // them.
        size_t start = 0;
        while (start < text_.size()) {
            size_t end = text_.find('\n', start);
            const bool last = end == std::string_view::npos;
            if (last) {
                end = text_.size();
            }
            std::string_view line = text_.substr(start, end - start);
            if (!line.empty() && line.back() == '\r') {
                line.remove_suffix(1);
            }
            lines_.push_back(line);
            start = end + 1;
        }
    }

    // Printable ASCII and the space only: a level is plain text, and its name reaches a title.
    bool checkCharacters()
    {
        for (size_t n = 0; n < lines_.size(); ++n) {
            for (size_t i = 0; i < lines_[n].size(); ++i) {
                const auto c = static_cast<unsigned char>(lines_[n][i]);
                if (c < 0x20 || c > 0x7E) {
                    char what[64];
                    std::snprintf(what, sizeof what, "byte 0x%02X is not a printable character", c);
                    return report_.at(static_cast<int>(n) + 1, static_cast<int>(i) + 1, what);
                }
            }
        }
        return true;
    }

    bool unknownWord(int line, const Word& word)
    {
        return report_.at(line, word.column, "unknown word " + quoted(word.text));
    }

    bool twice(int line, const Word& word, int first)
    {
        return report_.at(line, word.column,
                          quoted(word.text) + " is given twice (first on line " + std::to_string(first) +
                              ")");
    }

    // The column given is the one just after the last word, where the next word is expected: for
    // "start 1 2" that is column 10.
    bool missing(int line, const std::vector<Word>& words, const char* what)
    {
        const Word& last = words.back();
        return report_.at(line, last.column + static_cast<int>(last.text.size()), what);
    }

    // A header line given once, with exactly count words after its key.
    bool headerWords(int line, const std::vector<Word>& words, size_t count, int firstLine, const char* usage)
    {
        // A first line of 0 means that the key has not been seen. Repeats are refused before the
        // words are counted, so a second line never overwrites the first one's values.
        if (firstLine != 0) {
            return twice(line, words[0], firstLine);
        }
        if (words.size() < count + 1) {
            return missing(line, words, usage);
        }
        if (words.size() > count + 1) {
            return unknownWord(line, words[count + 1]);
        }
        return true;
    }

    bool parseName(int line, std::string_view text, const std::vector<Word>& words)
    {
        if (nameLine_ != 0) {
            return twice(line, words[0], nameLine_);
        }
        if (words.size() < 2) {
            return missing(line, words, "name needs a text");
        }
        nameLine_ = line;
        // The name is cut from the raw line, not joined from the words, so several spaces inside
        // it survive; those before and after it are dropped.
        const size_t from = static_cast<size_t>(words[1].column - 1);
        std::string_view name = text.substr(from);
        while (!name.empty() && name.back() == ' ') {
            name.remove_suffix(1);
        }
        level_.name = std::string(name);
        return true;
    }

    bool parseStart(int line, const std::vector<Word>& words)
    {
        if (!headerWords(line, words, 3, startLine_, "start needs X, Y and a heading in degrees")) {
            return false;
        }
        double value[3] = {};
        for (int i = 0; i < 3; ++i) {
            const Word& w = words[static_cast<size_t>(i) + 1];
            if (!parseDecimal(w.text, value[i])) {
                return report_.at(line, w.column, quoted(w.text) + " is not a decimal number");
            }
        }
        // Cells 0 to 31, taken to the nearest 1/65536: a start beyond them is outside the grid.
        for (int i = 0; i < 2; ++i) {
            // Rounding comes before the range test, so 31.999999 becomes 32 * 65536 and is
            // refused, instead of yielding a cell past the last one. A tiny negative such as
            // -0.000001 rounds to zero and passes.
            const double raw = std::round(value[i] * 65536.0);
            if (raw < 0.0 || raw >= kGridSize * 65536.0) {
                return report_.at(line, words[1].column,
                                  "the start (" + std::string(words[1].text) + ", " +
                                      std::string(words[2].text) + ") is in a cell outside the grid");
            }
            (i == 0 ? level_.startX : level_.startY) = static_cast<Fixed>(raw);
        }
        // The limit keeps the scaled heading far inside a long long, where llround has a defined
        // result.
        if (std::fabs(value[2]) > 1e9) {
            return report_.at(line, words[3].column,
                              "the heading " + std::string(words[3].text) + " is out of range");
        }
        // A full turn is 65536 units: 90 degrees give 16384.
        const long long units = std::llround(value[2] * 65536.0 / 360.0);
        // The remainder of a negative number is negative in C++, so a turn is added and the
        // remainder taken again: -90 gives -16384 and then 49152. 360 wraps to 0.
        level_.startAngle = static_cast<Angle>(((units % 65536) + 65536) % 65536);
        startLine_ = line;
        startColumn_ = words[1].column;
        return true;
    }

    bool parseFlicker(int line, const std::vector<Word>& words)
    {
        if (!headerWords(line, words, 3, flickerLine_, "flicker needs X, Y and x or y")) {
            return false;
        }
        int xy[2] = {};
        for (int i = 0; i < 2; ++i) {
            const Word& w = words[static_cast<size_t>(i) + 1];
            if (!parseWhole(w.text, xy[i])) {
                return report_.at(line, w.column, quoted(w.text) + " is not a whole number");
            }
        }
        if (xy[0] < 0 || xy[0] >= kGridSize || xy[1] < 0 || xy[1] >= kGridSize) {
            return report_.at(line, words[1].column,
                              "the flicker face of cell (" + std::to_string(xy[0]) + ", " +
                                  std::to_string(xy[1]) + ") is outside the grid");
        }
        if (words[3].text != "x" && words[3].text != "y") {
            return report_.at(line, words[3].column, quoted(words[3].text) + " is neither x nor y");
        }
        level_.flicker =
            FlickerFace{true, static_cast<uint8_t>(xy[0]), static_cast<uint8_t>(xy[1]), words[3].text == "x"};
        flickerLine_ = line;
        return true;
    }

    bool parseFace(int line, const std::vector<Word>& words)
    {
        if (words.size() < 4) {
            return missing(line, words, "face needs a character, a kind and a texture");
        }
        const Word& c = words[1];
        // The plus and the point are kept for corners and insides of cells, and the space for an
        // open face, so none of them may name a wall.
        if (c.text.size() != 1 || c.text[0] == '+' || c.text[0] == '.') {
            return report_.at(line, c.column,
                              quoted(c.text) + " is not one character other than space, + and .");
        }
        // legendOf returns the first match, so a second definition would be silently ignored if it
        // were let through.
        for (const LegendEntry& e : level_.legend) {
            if (e.character == c.text[0]) {
                return report_.at(line, c.column,
                                  charName(e.character) + " is defined twice (first on line " +
                                      std::to_string(e.line) + ")");
            }
        }
        LegendEntry entry;
        entry.character = c.text[0];
        entry.line = line;
        const std::string_view kind = words[2].text;
        if (kind == "solid") {
            entry.kind = WallKind::Blocking | WallKind::Solid;
        } else if (kind == "see-through") {
            entry.kind = WallKind::Blocking | WallKind::Masked;
        } else if (kind == "mirror") {
            entry.kind = WallKind::Blocking | WallKind::Mirror;
        } else {
            return report_.at(line, words[2].column,
                              "unknown kind " + quoted(kind) + " (solid, see-through or mirror)");
        }
        int texture = 0;
        if (!parseWhole(words[3].text, texture)) {
            return report_.at(line, words[3].column, quoted(words[3].text) + " is not a whole number");
        }
        // A texture number has seven bits because bit 7 of the stored byte is the mirrored flag.
        if (texture < 0 || texture > 127) {
            return report_.at(line, words[3].column,
                              "texture " + std::string(words[3].text) + " is out of range (0 to 127)");
        }
        entry.texture = static_cast<uint8_t>(texture);
        bool mirrored = false;
        bool passable = false;
        // The two options may come in either order. A repeated one falls through to the last
        // branch and is reported as an unknown word.
        for (size_t i = 4; i < words.size(); ++i) {
            const Word& w = words[i];
            if (w.text == "mirrored" && !mirrored) {
                mirrored = true;
            } else if (w.text == "passable" && !passable) {
                passable = true;
            } else {
                return unknownWord(line, w);
            }
        }
        if (mirrored) {
            entry.texture |= 0x80;
        }
        if (passable) {
            // The kind itself stays, so a passable solid is still a wall with its texture but lets
            // the player through. checkClosed then treats it as a way out.
            entry.kind &= static_cast<uint16_t>(~WallKind::Blocking);
        }
        level_.legend.push_back(entry);
        return true;
    }

    // The pointer leads into the legend vector and would dangle if an entry were added. The calls
    // come from readMap onward, when the legend no longer grows.
    const LegendEntry* legendOf(char c) const
    {
        for (const LegendEntry& e : level_.legend) {
            if (e.character == c) {
                return &e;
            }
        }
        return nullptr;
    }

    // The drawing: a cell is part of the level when the drawing reaches one of its characters
    // (its faceY, its faceX or its inside); its faces are then set, a space giving an open face
    // with texture byte 0xFF. Cells it does not reach stay as the program's grid starts: open
    // faces with texture byte 0.
    bool readMap(size_t first)
    {
        // The "map" line is before first, so first is at most lines_.size() and the difference
        // cannot wrap below zero; a map without lines gives 0.
        const size_t count = lines_.size() - first;
        if (count > static_cast<size_t>(kMaxMapLines)) {
            return report_.at(static_cast<int>(first) + kMaxMapLines + 1, 0,
                              "the map has more than " + std::to_string(kMaxMapLines) + " lines");
        }
        drawing_.assign(lines_.begin() + static_cast<std::ptrdiff_t>(first), lines_.end());
        for (size_t i = 0; i < drawing_.size(); ++i) {
            const std::string_view row = drawing_[i];
            const int lineNumber = mapLine_ + 1 + static_cast<int>(i);
            if (row.size() > static_cast<size_t>(kMaxMapColumns)) {
                return report_.at(lineNumber, kMaxMapColumns + 1,
                                  "the line is longer than " + std::to_string(kMaxMapColumns) +
                                      " characters");
            }
            for (size_t j = 0; j < row.size(); ++j) {
                const char c = row[j];
                // Faces stand where line and character differ in parity: even line with odd
                // character is a faceY, odd line with even character a faceX. Both even is a
                // corner, both odd the inside of a cell.
                const bool faceAt = (i % 2) != (j % 2);
                if (!faceAt) {
                    if (c != '+' && c != '.' && c != ' ') {
                        return report_.at(lineNumber, static_cast<int>(j) + 1,
                                          std::string(i % 2 == 0 ? "a corner" : "the inside of a cell") +
                                              " must be '+', '.' or a space, not " + charName(c));
                    }
                } else if (c != ' ' && legendOf(c) == nullptr) {
                    return report_.at(lineNumber, static_cast<int>(j) + 1,
                                      charName(c) + " is not in the legend");
                }
            }
        }
        for (int y = 0; y < kGridSize; ++y) {
            for (int x = 0; x < kGridSize; ++x) {
                // A corner does not count as reaching a cell. A drawing of the single line "+1"
                // reaches cell (0, 0) through its faceY, while "+" reaches none.
                const bool reached = drawn(placeOf(x, y, false)) || drawn(placeOf(x, y, true)) ||
                                     drawn(DrawnPlace{2 * y + 1, 2 * x + 1});
                if (!reached) {
                    continue;
                }
                MapCell& cell = level_.grid[y][x];
                cell.faceY = faceAt(placeOf(x, y, false));
                cell.faceX = faceAt(placeOf(x, y, true));
            }
        }
        return true;
    }

    bool drawn(DrawnPlace p) const
    {
        return p.line < static_cast<int>(drawing_.size()) &&
               p.character < static_cast<int>(drawing_[static_cast<size_t>(p.line)].size());
    }

    WallFace faceAt(DrawnPlace p) const
    {
        const char c =
            drawn(p) ? drawing_[static_cast<size_t>(p.line)][static_cast<size_t>(p.character)] : ' ';
        const LegendEntry* e = c == ' ' ? nullptr : legendOf(c);
        // For a checked drawing this is the case of a space or an undrawn place; readMap has
        // refused other characters that the legend lacks before it asks for faces.
        if (e == nullptr) {
            return WallFace{0xFF, WallKind::Open};
        }
        return WallFace{e->texture, e->kind};
    }

    bool checkStart()
    {
        const Fixed x = level_.startX;
        const Fixed y = level_.startY;
        // A start on such a line would belong to neither side of the wall, while the shift to a
        // cell number would still pick the one to its right or below.
        if (onBlockingLine(level_.grid, x, y)) {
            return report_.at(startLine_, startColumn_,
                              "the start lies exactly on the line of a blocking face");
        }
        return true;
    }

    // From the start cell, across every face a ray or the player passes: no cell may reach the
    // grid's edge. On a leak, the face named is the last one on the shortest way out that the
    // drawing wrote (the gap in the wall, as a rule), else the step off the grid itself.
    bool checkClosed()
    {
        constexpr int kCells = kGridSize * kGridSize;
        // from holds, for each cell reached, the cell it was entered from, and -1 for the rest;
        // via holds the crossing used and has meaning only for reached cells other than the start.
        std::array<int, kCells> from{};
        std::array<Crossing, kCells> via{};
        from.fill(-1);
        const int start = (level_.startY >> 16) * kGridSize + (level_.startX >> 16);
        // The start is its own predecessor. That marks it as visited and gives leak a place to
        // stop when it walks back.
        from[static_cast<size_t>(start)] = start;
        std::deque<int> queue{start};
        while (!queue.empty()) {
            const int here = queue.front();
            queue.pop_front();
            const int x = here % kGridSize;
            const int y = here / kGridSize;
            // Right and down cross the neighbour's face; left and up the cell's own.
            const Crossing steps[4] = {
                {x, y, x + 1, y, true},
                {x, y, x, y, true},
                {x, y, x, y + 1, false},
                {x, y, x, y, false},
            };
            const int targets[4][2] = {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}};
            for (int k = 0; k < 4; ++k) {
                const Crossing& s = steps[k];
                // A step right from column 31 or down from row 31 names a cell with no face in the
                // grid. It counts as open, so reaching one of those cells is already a leak.
                const bool faceInGrid = s.faceX < kGridSize && s.faceY < kGridSize;
                if (faceInGrid && !crossable(s.onX ? level_.grid[s.faceY][s.faceX].faceX
                                                   : level_.grid[s.faceY][s.faceX].faceY)) {
                    continue;
                }
                const int tx = targets[k][0];
                const int ty = targets[k][1];
                if (tx < 0 || ty < 0 || tx >= kGridSize || ty >= kGridSize) {
                    return leak(from, via, s);
                }
                const int there = ty * kGridSize + tx;
                // A cell enters the queue at most once, so the search ends. First in, first out
                // makes the first entry the shortest way, which leak relies on.
                if (from[static_cast<size_t>(there)] < 0) {
                    from[static_cast<size_t>(there)] = here;
                    via[static_cast<size_t>(there)] = s;
                    queue.push_back(there);
                }
            }
        }
        // The marks include cells seen only through a blocking see-through face, so they tell
        // where rays may go, not where the player can walk to.
        for (int i = 0; i < kCells; ++i) {
            level_.inside[static_cast<size_t>(i)] = from[static_cast<size_t>(i)] >= 0;
        }
        return true;
    }

    bool leak(const std::array<int, kGridSize * kGridSize>& from,
              const std::array<Crossing, kGridSize * kGridSize>& via, const Crossing& out)
    {
        // The step off the grid is the fallback name. The walk goes from the edge cell back
        // towards the start and stops at the first crossing whose face has a character in the
        // drawing, a space included.
        Crossing named = out;
        bool found = drawnFace(out);
        int cell = out.fromY * kGridSize + out.fromX;
        while (!found && from[static_cast<size_t>(cell)] != cell) {
            const Crossing& c = via[static_cast<size_t>(cell)];
            if (drawnFace(c)) {
                named = c;
                found = true;
            }
            cell = from[static_cast<size_t>(cell)];
        }
        const DrawnPlace p = placeOf(named.faceX, named.faceY, named.onX);
        const std::string line =
            named.onX ? "X = " + std::to_string(named.faceX) : "Y = " + std::to_string(named.faceY);
        return report_.at(mapLine_ + 1 + p.line, p.character + 1,
                          "the world is not closed: cell (" + std::to_string(named.fromX) + ", " +
                              std::to_string(named.fromY) + ") is open to the grid's edge through the line " +
                              line);
    }

    bool drawnFace(const Crossing& c) const
    {
        // The bounds come first because a crossing may name column or row 32. A face the drawing
        // stops short of is not drawn, even though it is open.
        return c.faceX < kGridSize && c.faceY < kGridSize && drawn(placeOf(c.faceX, c.faceY, c.onX));
    }

    std::string_view text_;
    Reporter report_;
    Level& level_;
    std::vector<std::string_view> lines_;
    std::vector<std::string_view> drawing_;
    // Line numbers here start at 1, so 0 can stand for a header line not yet met; headerWords,
    // parseName and parse test for it.
    int mapLine_ = 0;
    int nameLine_ = 0;
    int startLine_ = 0;
    int startColumn_ = 0;
    int flickerLine_ = 0;
};

}   // namespace

bool parseLevel(std::string_view text, const std::string& fileName, Level& level, std::string& error)
{
    return LevelParser(text, fileName, level, error).parse();
}

bool checkLevelTextures(const Level& level, int count, const std::string& fileName, std::string& error)
{
    // The number of textures is not known to the parser, so this is a separate check on a parsed
    // level. Legend entries count even if the drawing never uses them, and the stored line lets
    // the message point at the definition. Valid numbers end at count - 1.
    for (const LegendEntry& e : level.legend) {
        const int texture = e.texture & 0x7F;
        if (texture >= count) {
            Reporter(fileName, error)
                .at(e.line, 0,
                    "texture " + std::to_string(texture) + " is beyond the texture list's " +
                        std::to_string(count) + " entries");
            return false;
        }
    }
    return true;
}

bool readLevelFile(const std::string& path, std::string& text, std::string& error)
{
    // errno is cleared first so that a value left by an earlier call is not reported; if opening
    // fails without setting it, ENOENT is used.
    errno = 0;
    std::FILE* file = platform::dosOpen(path.c_str(), "rb");
    if (file == nullptr) {
        error = path + ": " + std::strerror(errno != 0 ? errno : ENOENT);
        return false;
    }
    text.clear();
    char buffer[4096];
    bool ok = true;
    while (ok) {
        const size_t got = std::fread(buffer, 1, sizeof buffer, file);
        text.append(buffer, got);
        // The size is tested after each block, so a huge file is given up at most one buffer past
        // the limit. A file of exactly the limit is accepted.
        if (text.size() > static_cast<size_t>(kMaxLevelBytes)) {
            error = path + ": the file is larger than " + std::to_string(kMaxLevelBytes) + " bytes";
            ok = false;
        } else if (got < sizeof buffer) {
            // A short read means either the end or an error, and only ferror tells them apart. A
            // file whose size is a multiple of the buffer ends with a read of 0 bytes.
            if (std::ferror(file) != 0) {
                error = path + ": " + std::strerror(errno != 0 ? errno : EIO);
                ok = false;
            }
            break;
        }
    }
    std::fclose(file);
    return ok;
}

bool standsInside(const Level& level, Fixed x, Fixed y)
{
    // The range test must come first, as the cell number below is used as an index without another
    // check.
    if (x < 0 || y < 0 || (x >> 16) >= kGridSize || (y >> 16) >= kGridSize) {
        return false;
    }
    if (!level.inside[static_cast<size_t>((y >> 16) * kGridSize + (x >> 16))]) {
        return false;
    }
    // A marked cell is not enough: a point exactly on a blocking wall's line is refused as well,
    // the same rule checkStart applies to the start.
    return !onBlockingLine(level.grid, x, y);
}

void installLevel(const Level& level)
{
    // The whole grid is copied, open cells too, so no wall of the level before it remains. The
    // level's name, legend and inside marks are not copied anywhere.
    std::memcpy(worldGrid, level.grid, sizeof worldGrid);
    startX = level.startX;
    startY = level.startY;
    startAngle = level.startAngle;
    flickerFace = level.flicker;
}

namespace {

// value / 2^16 written out in full: every such fraction ends within sixteen digits.
std::string exactDecimal(uint64_t numerator, uint64_t denominatorPowerOfTwo)
{
    std::string text = std::to_string(numerator / denominatorPowerOfTwo);
    uint64_t rest = numerator % denominatorPowerOfTwo;
    if (rest != 0) {
        text += '.';
        // Long division, one digit a turn: 98304 / 65536 leaves 32768, and 327680 / 65536 is 5
        // with nothing left, so "1.5". It ends because the denominator is a power of two. With a
        // start or heading this stays within the 24 characters parseDecimal accepts.
        while (rest != 0) {
            rest *= 10;
            text += static_cast<char>('0' + rest / denominatorPowerOfTwo);
            rest %= denominatorPowerOfTwo;
        }
    }
    return text;
}

// The legend character of a wall code: its type as a hex digit, a letter from A for a mirrored
// texture.
char roomCharacter(uint8_t code)
{
    // Code 0x0A gives 'a' and code 0x83 gives 'C'. Both callers keep the type at 35 or below, the
    // last index of the string.
    const int type = code & 0x7F;
    if ((code & 0x80) != 0) {
        return static_cast<char>('A' + type - 1);
    }
    return "0123456789abcdefghijklmnopqrstuvwxyz"[type];
}

}   // namespace

namespace {

const char* kindWord(uint16_t kind)
{
    // The Blocking flag is dropped because it is written separately, as "passable" when it is
    // missing. An open face has no word and gives null, like an unknown kind.
    switch (kind & static_cast<uint16_t>(~WallKind::Blocking)) {
    case WallKind::Solid: return "solid";
    case WallKind::Masked: return "see-through";
    case WallKind::Mirror: return "mirror";
    default: return nullptr;
    }
}

bool isOpen(const WallFace& face)
{
    // The whole value is compared, so a kind with nothing but the Blocking flag is not open;
    // kindWord then finds no word for it and writing fails.
    return face.kind == WallKind::Open;
}

// A character for a texture and kind the legend lacks: the wall code's character where it is
// free, else the first free one of the digits and letters, then the other printable ones.
char freeCharacter(const std::vector<LegendEntry>& legend, uint8_t texture)
{
    auto taken = [&](char c) {
        for (const LegendEntry& e : legend) {
            if (e.character == c) {
                return true;
            }
        }
        return false;
    };
    // A wall code's type is the texture number plus one: texture byte 0x04 prefers '5', and 0x82,
    // mirrored, prefers 'C'.
    const int type = (texture & 0x7F) + 1;
    if (type <= 35) {
        const char preferred = roomCharacter(static_cast<uint8_t>(type | (texture & 0x80)));
        if (!taken(preferred)) {
            return preferred;
        }
    }
    for (const char* c = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"; *c != 0; ++c) {
        if (!taken(*c)) {
            return *c;
        }
    }
    // Digits and letters are tried again without harm, as they are taken by now. Together 92
    // characters can name a face; when they are used up the result is 0.
    for (char c = '!'; c <= '~'; ++c) {
        if (c != '+' && c != '.' && !taken(c)) {
            return c;
        }
    }
    return 0;
}

}   // namespace

bool writeLevelText(const Level& level, std::string& text, std::string& error)
{
    // A copy, because faces the legend lacks add entries to it while the level itself stays as it
    // was.
    std::vector<LegendEntry> legend = level.legend;
    // Every face the grid holds, with its character; the extent is the last cell with a face.
    char drawing[kGridSize][kGridSize][2] = {};
    int width = 0;
    int height = 0;
    for (int y = 0; y < kGridSize; ++y) {
        for (int x = 0; x < kGridSize; ++x) {
            for (int side = 0; side < 2; ++side) {
                const WallFace& face = side == 0 ? level.grid[y][x].faceY : level.grid[y][x].faceX;
                char c = ' ';
                if (!isOpen(face)) {
                    if (kindWord(face.kind) == nullptr) {
                        error = "the face" + std::string(side == 0 ? "Y" : "X") + " of cell (" +
                                std::to_string(x) + ", " + std::to_string(y) + ") has kind " +
                                std::to_string(face.kind) + ", which a level cannot hold";
                        return false;
                    }
                    // The bytes are compared whole, so the mirrored and plain forms of a texture,
                    // or its blocking and passable forms, need separate characters.
                    for (const LegendEntry& e : legend) {
                        if (e.texture == face.texture && e.kind == face.kind) {
                            c = e.character;
                            break;
                        }
                    }
                    if (c == ' ') {
                        c = freeCharacter(legend, face.texture);
                        if (c == 0) {
                            error = "the level has more kinds of face than a legend can name";
                            return false;
                        }
                        legend.push_back({c, face.texture, face.kind, 0});
                    }
                    width = std::max(width, x + 1);
                    height = std::max(height, y + 1);
                }
                drawing[y][x][side] = c;
            }
        }
    }
    // The grid is walked before any text is made because the legend lines precede the map and must
    // already include the added entries.
    text = std::string(kFirstLine) + "\n";
    for (const std::string& comment : level.comments) {
        text += comment + "\n";
    }
    if (!level.name.empty()) {
        text += "name " + level.name + "\n";
    }
    // Start values must not be negative, since the cast would turn them into huge numbers. A
    // heading of 16384 units is written as 16384 * 360 / 65536 = 90.
    text += "start " + exactDecimal(static_cast<uint64_t>(level.startX), 65536) + " " +
            exactDecimal(static_cast<uint64_t>(level.startY), 65536) + " " +
            exactDecimal(static_cast<uint64_t>(level.startAngle) * 360, 65536) + "\n";
    if (level.flicker.present) {
        text += "flicker " + std::to_string(level.flicker.x) + " " + std::to_string(level.flicker.y) + " " +
                (level.flicker.onX ? "x" : "y") + "\n";
    }
    // Entries no face uses are written too, so one with an open or unknown kind makes the writing
    // fail even if the grid is fine.
    for (const LegendEntry& e : legend) {
        const char* kind = kindWord(e.kind);
        if (kind == nullptr) {
            error = std::string("the legend's ") + charName(e.character) + " has no kind a level can hold";
            return false;
        }
        text += std::string("face ") + e.character + " " + kind + " " + std::to_string(e.texture & 0x7F);
        if ((e.texture & 0x80) != 0) {
            text += " mirrored";
        }
        if ((e.kind & WallKind::Blocking) == 0) {
            text += " passable";
        }
        text += "\n";
    }
    text += "map\n";
    for (int y = 0; y < height; ++y) {
        std::string faces;
        std::string sides;
        for (int x = 0; x < width; ++x) {
            faces += '+';
            faces += drawing[y][x][0];
            sides += drawing[y][x][1];
            sides += ' ';
        }
        faces += '+';
        // Trailing spaces can go because faceAt reads an undrawn place as a space.
        while (!sides.empty() && sides.back() == ' ') {
            sides.pop_back();
        }
        text += faces + "\n";
        // The last line of sides may go: missing lines are spaces.
        if (!sides.empty() || y + 1 < height) {
            // Between two rows the line is written even when empty: without it the following lines
            // would swap parity, and faces would be read as sides.
            text += sides + "\n";
        }
    }
    return true;
}

std::string roomLevelText()
{
    auto level = std::make_unique<Level>();
    // Both faces start as the parser leaves a drawn space, open with texture byte 0xFF, before the
    // room's own codes are set.
    for (auto& row : level->grid) {
        for (MapCell& cell : row) {
            cell.faceY = WallFace{0xFF, WallKind::Open};
            cell.faceX = WallFace{0xFF, WallKind::Open};
        }
    }
    bool used[256] = {};
    for (int y = 0; y < levelHeight; ++y) {
        for (int x = 0; x < levelWidth; ++x) {
            // A row of the table has the ten faceY codes first and the ten faceX codes after them,
            // so levelWidth must not exceed 10.
            setFace(level->grid[y][x].faceY, levelCodes[y][x]);
            setFace(level->grid[y][x].faceX, levelCodes[y][10 + x]);
        }
        for (int i = 0; i < 20; ++i) {
            used[levelCodes[y][i]] = true;
        }
    }
    // The legend in the order of the wall codes, each code's own character.
    for (int code = 1; code < 256; ++code) {
        if (!used[code]) {
            continue;
        }
        // An error here lies in the program's own table, not in a user's file, hence an exception
        // instead of a message.
        const uint16_t kind = kindOfType[code & 0x7F];
        if (kind == WallKind::Open || (code & 0x7F) > 35) {
            // An open face with a texture other than 0xFF has no character in the format.
            throw std::logic_error("the room has wall code " + std::to_string(code) +
                                   ", which a level cannot draw");
        }
        // Subtracting one from the code keeps the mirrored bit: 0x83 becomes 0x82, texture 2
        // mirrored. writeLevelText matches faces on this byte and the kind together.
        level->legend.push_back(
            {roomCharacter(static_cast<uint8_t>(code)), static_cast<uint8_t>(code - 1), kind, 0});
    }
    level->comments.emplace_back(
        "# The built-in room, written by velmora-assets from the program's own table.");
    level->name = "The Room";
    level->startX = kRoomStartX;
    level->startY = kRoomStartY;
    level->startAngle = kRoomStartAngle;
    level->flicker = kRoomFlicker;
    std::string text;
    std::string error;
    if (!writeLevelText(*level, text, error)) {
        throw std::logic_error("the room cannot be written: " + error);
    }
    return text;
}

std::string levelTitle(std::string_view bytes, const std::string& fileName)
{
    auto level = std::make_unique<Level>();
    std::string error;
    // The whole level must parse, the closed-world check included, before its name is used; a bad
    // or nameless level is shown under its file name.
    if (parseLevel(bytes, fileName, *level, error) && !level->name.empty()) {
        return level->name;
    }
    return fileName;
}

std::string levelDigest(std::string_view bytes)
{
    // This is 64-bit FNV-1a over the raw bytes, so the same level with other line endings gets
    // another digest. Empty input gives the starting value itself.
    uint64_t hash = 0xCBF29CE484222325ull;
    for (const char c : bytes) {
        // The cast matters where char is signed: a byte above 0x7F would otherwise be extended
        // with ones and change the upper bits of the hash.
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001B3ull;
    }
    // Sixteen hex digits, padded with zeros, and the terminating zero.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}
