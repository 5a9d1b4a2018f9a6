// Turns the icon choice table (choices.txt) and the SVG drawings of Material Design Icons into the
// icon set's source file: one JUCE path stream per icon, plus names and search keywords.
//
//   icon_generator generate <svg folder> <choices.txt> <out.cpp>
//   icon_generator preview  <svg folder> <out.png> <drawing or .txt>...
//
// A drawing is one or more parts joined by " + "; a part is an icon name of the SVG folder followed
// by operations applied in order, in the icons' 24-unit design grid:
//   scale(f) scale(fx,fy)   about the grid centre (12, 12)
//   rotate(degrees)         clockwise, about the grid centre
//   flip(h) flip(v)         mirror about the grid centre
//   move(dx,dy)             shift
// e.g. "cylinder scale(0.6) move(-5,3) + cylinder scale(0.6) move(5,3)" draws two drums side by side.
// Parts are merged into one non-zero-winding path, so they should touch rather than overlap.
#include <juce_gui_basics/juce_gui_basics.h>
#include <iostream>
#include <limits>
#include <map>

namespace
{
// Must equal the number of rows in the table: readTable stops the run on any other count, so
// adding or removing an icon means changing this too. It also sets the default end of a preview
// range.
constexpr int numIcons = 326;

// One table line, its cells in the order number | name | drawing | keywords.
struct Row
{
    // Placeholder until readTable fills it in; from then on it equals the row's index in the
    // returned vector.
    int number = -1;
    juce::String name, drawing, keywords;
    // A row whose drawing is "-" keeps its number, name and keywords but has no path data.
    bool isBlank() const { return drawing == "-"; }
};

// Callers rely on this not returning: they use a pointer or value right after the check without an
// else branch. std::exit skips the destructors of the callers' local objects. generate writes its
// output as the last step, so a failure before that leaves an existing output file as it was.
[[noreturn]] void fail (const juce::String& message)
{
    std::cerr << "icon_generator: " << message << std::endl;
    std::exit (1);
}

juce::String readSvgPathData (const juce::File& svgFolder, const juce::String& iconName)
{
    auto file = svgFolder.getChildFile (iconName + ".svg");
    if (! file.existsAsFile())
        fail ("no drawing named \"" + iconName + "\" in " + svgFolder.getFullPathName());

    auto xml = juce::parseXML (file);
    if (xml == nullptr)
        fail ("cannot read " + file.getFullPathName());

    juce::String data;
    int paths = 0;
    // Visits direct children of the root only, so a path nested inside a group is not counted and
    // the drawing is refused below.
    for (auto* e : xml->getChildWithTagNameIterator ("path"))
    {
        data = e->getStringAttribute ("d");
        ++paths;
    }
    // With several paths, data would hold just the last one and the icon would silently lose
    // shapes; the count turns that into an error.
    if (paths != 1 || data.isEmpty())
        fail (file.getFullPathName() + " does not hold exactly one path");
    return data;
}

// Returns the comma-separated numbers between the brackets, so "scale(0.6,1)" gives {0.6, 1}. How
// many numbers an operation needs is decided in buildPart.
juce::Array<float> readArguments (const juce::String& op, const juce::String& context)
{
    auto inside = op.fromFirstOccurrenceOf ("(", false, false).upToLastOccurrenceOf (")", false, false);
    juce::Array<float> values;
    for (auto& t : juce::StringArray::fromTokens (inside, ",", ""))
    {
        // getFloatValue does not report errors, it yields 0 for text without a number, so letters
        // and empty arguments must be caught first.
        if (! t.trim().containsOnly ("-+.0123456789") || t.trim().isEmpty())
            fail ("bad number \"" + t + "\" in " + context);
        values.add (t.trim().getFloatValue());
    }
    return values;
}

// SVG fills every sub-path as if it were closed; JUCE's edge table does not, so an open sub-path
// (common in the source drawings) would leave stray edges. Close each one explicitly.
juce::Path closeAllSubPaths (const juce::Path& source)
{
    juce::Path closed;
    // True while a sub-path has been started but not closed; it prevents both a missing and a
    // doubled close.
    bool open = false;
    for (juce::Path::Iterator i (source); i.next();)
    {
        using E = juce::Path::Iterator::PathElementType;
        switch (i.elementType)
        {
            case E::startNewSubPath:
                // A new start ends the previous sub-path. For move, line, line, move, line, close,
                // the first shape is closed here and the second by its own close element.
                if (open)
                    closed.closeSubPath();
                closed.startNewSubPath (i.x1, i.y1);
                open = true;
                break;
            case E::lineTo:          closed.lineTo (i.x1, i.y1); break;
            case E::quadraticTo:     closed.quadraticTo (i.x1, i.y1, i.x2, i.y2); break;
            case E::cubicTo:         closed.cubicTo (i.x1, i.y1, i.x2, i.y2, i.x3, i.y3); break;
            case E::closePath:       closed.closeSubPath(); open = false; break;
        }
    }
    // The last sub-path has no following start to close it.
    if (open)
        closed.closeSubPath();
    return closed;
}

juce::Path buildPart (const juce::File& svgFolder, const juce::String& part)
{
    // Blanks separate operations, so none may stand inside the brackets: "move(-5, 3)" splits into
    // "move(-5," and "3)", and the first piece is refused for lacking its closing bracket.
    auto tokens = juce::StringArray::fromTokens (part, " ", "");
    tokens.removeEmptyStrings();
    if (tokens.isEmpty())
        fail ("empty part in drawing \"" + part + "\"");

    auto path = closeAllSubPaths (juce::Drawable::parseSVGPath (readSvgPathData (svgFolder, tokens[0])));
    // Each operation is appended to the transform so far, so their order matters. With "scale(0.6)
    // move(5,3)" the point (12, 2) goes to (12, 6) and then (17, 9); with the two swapped it goes
    // to (17, 5) and then (15, 7.8).
    juce::AffineTransform t;
    for (int i = 1; i < tokens.size(); ++i)
    {
        auto& op = tokens.getReference (i);
        if (! op.endsWithChar (')'))
            fail ("bad operation \"" + op + "\" in \"" + part + "\"");

        // Handled before readArguments, which would reject h and v as bad numbers.
        if (op.startsWith ("flip("))
        {
            // A factor of -1 about 12 maps x to 24 - x, so 2 becomes 22. A single mirror also
            // reverses the direction of the outlines, which matters where a mirrored part overlaps
            // an unmirrored one: opposite windings can cancel out and leave a hole.
            if (op == "flip(h)")      t = t.scaled (-1.0f, 1.0f, 12.0f, 12.0f);
            else if (op == "flip(v)") t = t.scaled (1.0f, -1.0f, 12.0f, 12.0f);
            else fail ("flip takes h or v in \"" + part + "\"");
            continue;
        }

        auto args = readArguments (op, part);
        // A single factor serves both axes. A known operation with the wrong number of arguments
        // matches no branch and ends in the error below.
        if (op.startsWith ("scale(") && (args.size() == 1 || args.size() == 2))
            t = t.scaled (args[0], args.size() == 2 ? args[1] : args[0], 12.0f, 12.0f);
        else if (op.startsWith ("rotate(") && args.size() == 1)
            t = t.rotated (juce::degreesToRadians (args[0]), 12.0f, 12.0f);
        else if (op.startsWith ("move(") && args.size() == 2)
            t = t.translated (args[0], args[1]);
        else
            fail ("bad operation \"" + op + "\" in \"" + part + "\"");
    }
    path.applyTransform (t);
    return path;
}

// Splits at every "+", so a number must not carry a plus sign: "move(+2,0)" would be cut in two
// and refused. A leading, trailing or doubled "+" gives an empty part, which buildPart rejects.
juce::Path buildDrawing (const juce::File& svgFolder, const juce::String& drawing)
{
    juce::Path result;
    for (auto& part : juce::StringArray::fromTokens (drawing, "+", ""))
        result.addPath (buildPart (svgFolder, part.trim()));
    if (result.isEmpty())
        fail ("drawing \"" + drawing + "\" is empty");
    return result;
}

// The stream that juce::Path::loadPathFromData reads, followed by two zero bytes that the reader
// never reaches (the table's entries have always carried them).
juce::MemoryBlock toPathStream (const juce::Path& path)
{
    juce::MemoryOutputStream out;
    path.writePathToStream (out);
    out.writeByte (0);
    out.writeByte (0);

    // Reads the finished block back, trailing zeros included, as a check on the stream. The
    // comparison covers the bounds, not each element.
    juce::Path check;
    check.loadPathFromData (out.getData(), out.getDataSize());
    if (check.getBounds() != path.getBounds() || check.isEmpty())
        fail ("a path stream does not read back as written");
    return out.getMemoryBlock();
}

// Keywords are what users type into the icon search: lower-case ASCII words separated by single
// blanks, 1 to 17 of them, a hyphen allowed inside a word.
void checkKeywords (const Row& row)
{
    auto words = juce::StringArray::fromTokens (row.keywords, " ", "");
    auto ok = row.keywords.isNotEmpty() && words.size() >= 1 && words.size() <= 17
              && words.joinIntoString (" ") == row.keywords;
    // Splitting keeps an empty token for a doubled, leading or trailing blank, so the non-empty
    // test is what catches bad spacing. "wi-fi" passes, "-wifi" does not.
    for (auto& w : words)
        ok = ok && w.isNotEmpty() && w.containsOnly ("abcdefghijklmnopqrstuvwxyz0123456789-")
             && ! w.startsWithChar ('-') && ! w.endsWithChar ('-');
    if (! ok)
        fail ("icon " + juce::String (row.number) + ": keywords \"" + row.keywords
              + "\" must be 1 to 17 lower-case words separated by single blanks");
}

// Reads and checks the whole table; the first bad line ends the run, so callers get complete rows
// in numeric order.
std::vector<Row> readTable (const juce::File& table)
{
    std::vector<Row> rows;
    juce::StringArray lines;
    table.readLines (lines);
    for (int i = 0; i < lines.size(); ++i)
    {
        auto line = lines[i];
        // "#" marks a comment only in the first column.
        if (line.trim().isEmpty() || line.startsWithChar ('#'))
            continue;
        auto cells = juce::StringArray::fromTokens (line, "|", "");
        cells.trim();
        // No cell can contain "|", and a trailing "|" counts as a fifth cell.
        if (cells.size() != 4)
            fail (table.getFileName() + " line " + juce::String (i + 1) + ": expected 4 cells separated by |");
        Row r;
        r.number = cells[0].getIntValue();
        r.name = cells[1];
        r.drawing = cells[2].trim();
        r.keywords = cells[3];
        // Converting back to text catches what getIntValue lets through: "07" reads as 7 and "abc"
        // as 0, but neither matches its cell. Comparing with rows.size() rules out gaps,
        // duplicates and reordering.
        if (cells[0] != juce::String (r.number) || r.number != (int) rows.size())
            fail (table.getFileName() + " line " + juce::String (i + 1) + ": icon numbers must run 0, 1, 2, ...");
        if (r.name.isEmpty() || r.drawing.isEmpty())
            fail ("icon " + juce::String (r.number) + ": name or drawing missing");
        checkKeywords (r);
        rows.push_back (r);
    }
    if ((int) rows.size() != numIcons)
        fail (table.getFileName() + " holds " + juce::String ((int) rows.size()) + " icons, not "
              + juce::String (numIcons));
    return rows;
}

juce::String cppString (const juce::String& s)
{
    // The text goes into the generated source as a plain string literal.
    if (! juce::CharPointer_ASCII::isValidString (s.toRawUTF8(), std::numeric_limits<int>::max()))
        fail ("\"" + s + "\" is not ASCII");
    // Backslashes are doubled first; the other way round, the backslashes added before quotes
    // would be doubled as well and the literal would end early.
    return "\"" + s.replace ("\\", "\\\\").replace ("\"", "\\\"") + "\"";
}

int generate (const juce::File& svgFolder, const juce::File& tableFile, const juce::File& outFile)
{
    auto rows = readTable (tableFile);

    // Streams, not juce::String: appending to a String copies it, which is quadratic at this size.
    juce::MemoryOutputStream arrays, table;
    std::map<juce::String, juce::String> arrayForContent; // identical drawings share one array
    // Counts a shared array once for each icon that uses it: two icons with the same 200-byte
    // drawing add 400.
    size_t totalBytes = 0;
    int drawn = 0;

    for (auto& r : rows)
    {
        // What a blank row keeps: a valid pointer with size 0.
        juce::String pointer = "noPath", size = "0";
        if (! r.isBlank())
        {
            auto block = toPathStream (buildDrawing (svgFolder, r.drawing));
            // The bytes as text, since std::map needs keys it can order and MemoryBlock has no
            // less-than operator.
            auto key = block.toBase64Encoding();
            auto found = arrayForContent.find (key);
            if (found == arrayForContent.end())
            {
                // Named after the first icon that uses it: if 4 and 9 are identical, both entries
                // point to path4.
                auto arrayName = "path" + juce::String (r.number);
                arrays << "const unsigned char " << arrayName << "[" << (int) block.getSize() << "] = {";
                // Writes 32 bytes to a line with no comma after the last; the cast to int makes
                // each byte come out as a decimal number.
                for (size_t i = 0; i < block.getSize(); ++i)
                    arrays << (i % 32 == 0 ? "\n    " : "") << (int) static_cast<const juce::uint8*> (block.getData())[i]
                           << (i + 1 < block.getSize() ? "," : "");
                arrays << "\n};\n";
                found = arrayForContent.emplace (key, arrayName).first;
            }
            pointer = found->second;
            size = juce::String ((int) block.getSize());
            totalBytes += block.getSize();
            ++drawn;
        }
        // The values must stay in the order of IconSetEntry's members, because the entry is
        // initialised by position.
        table << "    { " << pointer << ", " << size << ", " << cppString (r.name) << ", "
              << cppString (r.keywords) << " }, // " << r.number
              << (r.isBlank() ? juce::String() : ": " + r.drawing) << "\n";
    }

    // Assembled after the loop because the header states the totals. noPath and the arrays come
    // before the table, whose initialisers name them.
    juce::MemoryOutputStream out;
    out << "// Generated by tools/icons/generate.sh from tools/icons/choices.txt: edit those, not this file.\n"
        << "// Drawings: Material Design Icons (npm package @mdi/svg, Pictogrammers), Apache License 2.0,\n"
        << "// see tools/icons/LICENSE-MaterialDesignIcons; converted to JUCE path streams.\n"
        << "// " << drawn << " drawings, " << (int) totalBytes << " bytes of path data.\n"
        << "#include \"tqgui/IconSet.h\"\n\n"
        << "namespace\n{\n"
        << "// Blank entries point here with a byte size of 0.\n"
        << "const unsigned char noPath[1] = { 0 };\n\n"
        << arrays.toString()
        << "} // namespace\n\n"
        << "namespace tq\n{\n"
        << "const std::vector<IconSetEntry> iconSet {\n"
        << table.toString()
        << "};\n"
        << "} // namespace tq\n";

    // No UTF-16, no byte order mark and fixed "\n" line ends, so the text does not vary with the
    // platform.
    if (! outFile.replaceWithText (out.toString(), false, false, "\n"))
        fail ("cannot write " + outFile.getFullPathName());
    std::cout << "wrote " << outFile.getFullPathName() << ": " << drawn << " drawings, " << totalBytes
              << " bytes" << std::endl;
    return 0;
}

// A sheet of drawings with their labels, for choosing drawings by eye.
int preview (const juce::File& svgFolder, const juce::File& outFile, const juce::StringArray& items)
{
    // Parallel lists: the same index holds a drawing and its label.
    juce::StringArray drawings, labels;
    for (auto& item : items)
    {
        if (item.upToLastOccurrenceOf (":", false, false).endsWith (".txt") || item.endsWith (".txt"))
        {
            // table.txt or table.txt:first-last
            auto range = item.endsWith (".txt") ? juce::String() : item.fromLastOccurrenceOf (":", false, false);
            // Both ends are included: "choices.txt:10-20" shows icons 10 to 20.
            auto first = range.isEmpty() ? 0 : range.upToFirstOccurrenceOf ("-", false, false).getIntValue();
            auto last = range.isEmpty() ? numIcons - 1 : range.fromFirstOccurrenceOf ("-", false, false).getIntValue();
            auto tableName = item.endsWith (".txt") ? item : item.upToLastOccurrenceOf (":", false, false);
            for (auto& r : readTable (juce::File::getCurrentWorkingDirectory().getChildFile (tableName)))
            {
                if (r.number < first || r.number > last)
                    continue;
                drawings.add (r.drawing);
                labels.add (juce::String (r.number) + " " + r.name);
            }
        }
        else
        {
            drawings.add (item);
            labels.add (item);
        }
    }

    // Rounds up: 13 drawings give (13 + 11) / 12 = 2 rows.
    const int cell = 120, columns = 12, rowsCount = (drawings.size() + columns - 1) / columns;
    // At least one row, so the image has a valid height even when a range selects nothing.
    juce::Image image (juce::Image::RGB, columns * cell, juce::jmax (1, rowsCount) * cell, true);
    juce::Graphics g (image);
    g.fillAll (juce::Colours::white);
    for (int i = 0; i < drawings.size(); ++i)
    {
        // Fills row by row: drawing 13 goes to column 1, row 1, at (120, 120), and the margin
        // leaves a square of 108.
        auto area = juce::Rectangle<float> ((float) (i % columns * cell), (float) (i / columns * cell),
                                            (float) cell, (float) cell).reduced (6.0f);
        g.setColour (juce::Colours::lightgrey);
        g.drawRect (area);
        // Blank icons still get their frame and label; buildDrawing would look for a file called
        // "-.svg".
        if (drawings[i] != "-")
        {
            auto path = buildDrawing (svgFolder, drawings[i]);
            g.setColour (juce::Colours::black);
            // Leaves 92 by 66 for the drawing above the label strip. The path is fitted by its own
            // bounds, so the sheet shows shape and proportions but not size or position in the
            // 24-unit grid: a lone part looks the same with or without a move.
            auto iconArea = area.withTrimmedBottom (26.0f).reduced (8.0f);
            g.fillPath (path, path.getTransformToScaleToFit (iconArea, true));
        }
        g.setColour (juce::Colours::darkblue);
        g.setFont (11.0f);
        g.drawFittedText (labels[i], area.removeFromBottom (26.0f).toNearestInt(), juce::Justification::centred, 2);
    }

    // FileOutputStream appends to an existing file, so the old image has to go first.
    outFile.deleteFile();
    juce::FileOutputStream stream (outFile);
    if (! stream.openedOk() || ! juce::PNGImageFormat().writeImageToStream (image, stream))
        fail ("cannot write " + outFile.getFullPathName());
    return 0;
}
} // namespace

// Exit codes: 0 for success, 1 from fail, 2 for wrong usage. Paths are resolved against the
// working directory, and getChildFile accepts absolute ones too.
int main (int argc, char** argv)
{
    juce::StringArray args (argv + 1, argc - 1);
    auto cwd = juce::File::getCurrentWorkingDirectory();

    if (args.size() == 4 && args[0] == "generate")
        return generate (cwd.getChildFile (args[1]), cwd.getChildFile (args[2]), cwd.getChildFile (args[3]));

    if (args.size() >= 4 && args[0] == "preview")
    {
        juce::ScopedJuceInitialiser_GUI gui; // fonts for the labels
        juce::StringArray items;
        for (int i = 3; i < args.size(); ++i)
            items.add (args[i]);
        return preview (cwd.getChildFile (args[1]), cwd.getChildFile (args[2]), items);
    }

    std::cerr << "usage: icon_generator generate <svg folder> <choices.txt> <out.cpp>\n"
                 "       icon_generator preview <svg folder> <out.png> <drawing or .txt>...\n";
    return 2;
}
