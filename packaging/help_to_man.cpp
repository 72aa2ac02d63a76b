// help_to_man PROGRAM NAME SECTION VERSION OUT: the manual page of a program, made from its own
// --help text, so that the two say the same. The text is read as the front ends write it:
//
//   usage: NAME ...             the synopsis, up to the first blank line (more lines indented)
//   NAME VERSION: a sentence.   the description; its first sentence is the page's one-line name
//   section: text               a section of the page, its text following on indented lines
//     TAG   text                an entry: an option or a key, two spaces or more before its text
//         more text             continues the entry or paragraph above

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Text as roff prints it: backslashes and minus signs escaped, no line taken for a request.
std::string roff(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        if (c == '\\') {
            out += "\\e";
        } else if (c == '-') {
            out += "\\-";
        } else {
            out += c;
        }
    }
    if (!out.empty() && (out[0] == '.' || out[0] == '\'')) {
        out.insert(0, "\\&");
    }
    return out;
}

std::string trimmed(const std::string& s)
{
    const size_t first = s.find_first_not_of(' ');
    return first == std::string::npos ? "" : s.substr(first, s.find_last_not_of(' ') - first + 1);
}

std::string upper(std::string s)
{
    for (char& c : s) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return s;
}

// The help text of the program, run with no settings file of the builder's in it.
bool helpOf(const std::string& program, std::string& text)
{
    unsetenv("HOME");
    unsetenv("XDG_CONFIG_HOME");
    FILE* pipe = popen(("'" + program + "' --help").c_str(), "r");
    if (pipe == nullptr) {
        return false;
    }
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        text.append(buffer, n);
    }
    return pclose(pipe) == 0 && !text.empty();
}

}   // namespace

int main(int argc, char** argv)
{
    if (argc != 6) {
        std::fputs("usage: help_to_man PROGRAM NAME SECTION VERSION OUT\n", stderr);
        return 2;
    }
    const std::string program = argv[1];
    const std::string name = argv[2];
    const std::string section = argv[3];
    const std::string version = argv[4];
    std::string help;
    if (!helpOf(program, help)) {
        std::fprintf(stderr, "help_to_man: %s --help failed or printed nothing\n", program.c_str());
        return 1;
    }
    std::vector<std::string> lines;
    std::istringstream in(help);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    const std::string usagePrefix = "usage: " + name;
    if (lines.empty() || lines[0].compare(0, usagePrefix.size(), usagePrefix) != 0) {
        std::fprintf(stderr, "help_to_man: %s --help does not start with \"%s\"\n", program.c_str(),
                     usagePrefix.c_str());
        return 1;
    }

    std::ostringstream page;
    page << ".TH " << upper(name) << " " << section << " \"\" \"" << roff(name + " " + version) << "\" \""
         << (section == "6" ? "Games" : "User Commands") << "\"\n";
    // Option names and key names are not to be broken at a line's end.
    page << ".nh\n";
    size_t i = 0;
    std::vector<std::string> synopsis;
    for (; i < lines.size() && !trimmed(lines[i]).empty(); ++i) {
        std::string s = trimmed(lines[i]);
        if (s.compare(0, 7, "usage: ") == 0) {
            s.erase(0, 7);
        }
        if (s.compare(0, name.size(), name) == 0) {
            synopsis.push_back(s.substr(name.size()));   // a new form of the command
        } else if (!synopsis.empty()) {
            synopsis.back() += " " + s;   // the form above, continued
        }
    }
    for (; i < lines.size() && trimmed(lines[i]).empty(); ++i) {
    }
    // The description: the paragraph after the synopsis.
    std::string description;
    for (; i < lines.size() && !trimmed(lines[i]).empty(); ++i) {
        description += (description.empty() ? "" : " ") + trimmed(lines[i]);
    }
    std::string summary = description.substr(0, description.find(". "));
    // The help names the program and its version first ("velmora 1.5: a walk ..."); the page's
    // header has both already.
    if (const std::string named = name + " " + version + ": "; summary.compare(0, named.size(), named) == 0) {
        summary.erase(0, named.size());
    }
    if (!summary.empty() && summary.back() == '.') {
        summary.pop_back();
    }
    if (!summary.empty()) {
        summary[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(summary[0])));
    }
    page << ".SH NAME\n" << roff(name) << " \\- " << roff(summary) << "\n.SH SYNOPSIS\n";
    for (size_t k = 0; k < synopsis.size(); ++k) {
        page << (k > 0 ? ".br\n" : "") << ".B " << roff(name) << "\n" << roff(trimmed(synopsis[k])) << "\n";
    }
    page << ".SH DESCRIPTION\n" << roff(description) << "\n";

    const std::regex sectionLine("^([a-z][a-z ]*[a-z]):(.*)$");
    const std::regex entryLine("^  (\\S.*?\\S|\\S)  +(\\S.*)$");
    bool inParagraph = false;
    for (; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        std::smatch m;
        if (trimmed(line).empty()) {
            inParagraph = false;
            continue;
        }
        if (std::regex_match(line, m, sectionLine)) {
            page << ".SH " << roff(upper(m[1].str())) << "\n";
            inParagraph = false;
            if (const std::string rest = trimmed(m[2].str()); !rest.empty()) {
                page << ".PP\n" << roff(rest) << "\n";
            }
        } else if (std::regex_match(line, m, entryLine)) {
            page << ".TP\n\\fB" << roff(m[1].str()) << "\\fR\n" << roff(m[2].str()) << "\n";
            inParagraph = false;
        } else if (line[0] == ' ' || inParagraph) {
            page << roff(trimmed(line)) << "\n";
        } else {
            // A paragraph of its own, its lines up to the next blank one.
            page << ".PP\n" << roff(trimmed(line)) << "\n";
            inParagraph = true;
        }
    }

    std::ofstream out(argv[5], std::ios::binary | std::ios::trunc);
    out << page.str();
    out.close();
    if (!out) {
        std::fprintf(stderr, "help_to_man: %s cannot be written\n", argv[5]);
        return 1;
    }
    return 0;
}
