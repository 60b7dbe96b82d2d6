#include "app/cli/help_formatter.h"

#include <algorithm>
#include <cwchar>
#include <sstream>
#include <utility>
#include <vector>

namespace zelkor::cli {

namespace {

// A description starts at least this far in, as CLI11 puts it, and further where an option's
// name and value need it; no line of the help is longer than kLineWidth where a description
// can be broken at its spaces.
constexpr std::size_t kMinColumn = 30;
constexpr std::size_t kLineWidth = 100;
constexpr std::size_t kIndent = 2;
constexpr std::size_t kGap = 2;

// What the parser asks its labels for, and the words to say; the value names the options show.
struct Label {
  const char* key;
  const char* english;
};
constexpr Label kLabels[] = {
    {"Usage", Marked("Usage")},
    {"OPTIONS", Marked("OPTIONS")},
    {"SUBCOMMAND", Marked("COMMAND")},
    {"Arguments", Marked("Arguments")},
    {"FILE", Marked("FILE")},
    {"PORT", Marked("PORT")},
    {"NAME", Marked("NAME")},
    {"LOG", Marked("LOG")},
    {"BYTE", Marked("BYTE")},
    {"ADDR", Marked("ADDR")},
    {"ADDR:PULSES[@N]", Marked("ADDR:PULSES[@N]")},
    {"ADDR[:BITS][@N]", Marked("ADDR[:BITS][@N]")},
    {"ADDR:MASK[@N]", Marked("ADDR:MASK[@N]")},
    {"ADDR:START[:BYTES]", Marked("ADDR:START[:BYTES]")},
};

// One line of a list: an option with its value, an argument or a command, and what it does.
struct Entry {
  std::string name;
  std::string description;
};

struct Section {
  std::string heading;
  std::vector<Entry> entries;
};

// The description broken at its spaces into lines of width characters; a word longer than that
// stands on a line of its own. A line feed in it is one more space: where the lines break is
// the column's to say, in every language.
std::vector<std::string> Wrapped(const std::string& text, std::size_t width) {
  std::vector<std::string> lines;
  std::istringstream words(text);
  std::string line, word;
  std::size_t length = 0;
  while (words >> word) {
    const std::size_t n = CharacterCount(word);
    if (!line.empty() && length + 1 + n > width) {
      lines.push_back(line);
      line.clear();
      length = 0;
    }
    if (!line.empty()) {
      line += ' ';
      ++length;
    }
    line += word;
    length += n;
  }
  lines.push_back(line);
  return lines;
}

void PutEntry(std::ostream& out, const Entry& entry, std::size_t column) {
  const std::string left = std::string(kIndent, ' ') + entry.name;
  out << left;
  std::size_t at = CharacterCount(left);
  for (const std::string& line : Wrapped(entry.description, kLineWidth - column)) {
    if (!line.empty()) out << std::string(column - at, ' ') << line;
    out << '\n';
    at = 0;
  }
  if (at != 0) out << '\n';
}

class WordsFormatter final : public CLI::Formatter {
 public:
  std::string make_help(const CLI::App* app, std::string name,
                        CLI::AppFormatMode /*mode*/) const override {
    const std::vector<Section> sections = SectionsOf(*app);
    std::size_t column = kMinColumn;
    for (const Section& section : sections) {
      for (const Entry& entry : section.entries) {
        column = std::max(column, kIndent + CharacterCount(entry.name) + kGap);
      }
    }
    std::ostringstream out;
    for (const std::string& line : Wrapped(app->get_description(), kLineWidth)) {
      if (!line.empty()) out << line << '\n';
    }
    out << make_usage(app, std::move(name));
    for (const Section& section : sections) {
      out << '\n' << section.heading << ":\n";
      for (const Entry& entry : section.entries) PutEntry(out, entry, column);
    }
    out << '\n' << make_footer(app);
    return out.str();
  }

  // An argument on the usage line, by the name the help lists it under.
  std::string make_option_usage(const CLI::Option* option) const override {
    const std::string name = get_label(option->get_name());
    return option->get_required() ? name : "[" + name + "]";
  }

 private:
  // The option's value as its help shows it; nothing for a flag. What an option needs or
  // excludes is said in its group's heading or its description, and the refusal names it.
  std::string ValueOf(const CLI::Option& option) const {
    std::string value = option.get_option_text();
    value.erase(0, value.find_first_not_of(' '));
    if (value.empty() && option.get_type_size() != 0) value = option.get_type_name();
    return value.empty() ? value : " " + get_label(value);
  }

  std::vector<Section> SectionsOf(const CLI::App& app) const {
    std::vector<Section> sections;
    Section arguments{get_label("Arguments"), {}};
    for (const CLI::Option* option : app.get_options([](const CLI::Option* option) {
           return option->get_positional() && !option->get_group().empty();
         })) {
      arguments.entries.push_back({get_label(option->get_name()), option->get_description()});
    }
    if (!arguments.entries.empty()) sections.push_back(std::move(arguments));
    for (const std::string& group : app.get_groups()) {
      Section section{group, {}};
      for (const CLI::Option* option : app.get_options([&group](const CLI::Option* option) {
             return option->get_group() == group && option->nonpositional();
           })) {
        section.entries.push_back(
            {option->get_name(false, true) + ValueOf(*option), option->get_description()});
      }
      if (!group.empty() && !section.entries.empty()) sections.push_back(std::move(section));
    }
    for (const CLI::App* command : app.get_subcommands({})) {
      if (command->get_name().empty() || command->get_group().empty()) continue;
      const auto same = [command](const Section& s) { return s.heading == command->get_group(); };
      auto section = std::find_if(sections.begin(), sections.end(), same);
      if (section == sections.end()) {
        sections.push_back({command->get_group(), {}});
        section = sections.end() - 1;
      }
      section->entries.push_back({command->get_name(), command->get_description()});
    }
    return sections;
  }
};

}  // namespace

std::shared_ptr<CLI::Formatter> HelpFormatter(const Words& words) {
  auto formatter = std::make_shared<WordsFormatter>();
  for (const Label& label : kLabels) formatter->label(label.key, words.Text(label.english));
  return formatter;
}

std::size_t CharacterCount(const std::string& text) {
  std::mbstate_t state{};
  std::size_t count = 0;
  for (std::size_t at = 0; at < text.size(); ++count) {
    std::size_t length = std::mbrlen(text.data() + at, text.size() - at, &state);
    // A byte the character set does not read counts as one character.
    if (length == 0 || length > text.size() - at) {
      state = {};
      length = 1;
    }
    at += length;
  }
  return count;
}

}  // namespace zelkor::cli
