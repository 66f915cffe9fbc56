// The fenced examples of a page of docs/: every block whose info string names a path
// ("```ini path=data/missions/x.txt") is an example a test writes to that path and loads.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace docpage {

struct Example {
    std::string language;
    std::string path;
    std::map<std::string, std::string> options;  // further "key=value" words of the info string
    std::string body;
};

// The fenced blocks of the page that name a path, in page order.
inline std::vector<Example> ReadExamples(const std::string& page) {
    std::vector<Example> examples;
    size_t at = 0;
    while ((at = page.find("```", at)) != std::string::npos) {
        const size_t infoEnd = page.find('\n', at);
        if (infoEnd == std::string::npos) break;
        const std::string info = page.substr(at + 3, infoEnd - at - 3);
        const size_t close = page.find("\n```", infoEnd);
        if (close == std::string::npos) break;
        const std::string body = page.substr(infoEnd + 1, close - infoEnd);
        at = close + 4;
        Example e;
        size_t p = 0;
        bool first = true;
        while (p < info.size()) {
            const size_t end = std::min(info.find(' ', p), info.size());
            const std::string word = info.substr(p, end - p);
            p = end + 1;
            if (word.empty()) continue;
            const size_t eq = word.find('=');
            if (first && eq == std::string::npos) e.language = word;
            else if (eq != std::string::npos) e.options[word.substr(0, eq)] = word.substr(eq + 1);
            first = false;
        }
        if (!e.options.count("path")) continue;
        e.path = e.options["path"];
        e.body = body;
        examples.push_back(std::move(e));
    }
    return examples;
}

// A hex dump as bytes: pairs of hex digits, "XX*n" for n bytes XX, "//" to the end of a line.
inline std::string HexBytes(const std::string& dump) {
    std::string bytes;
    size_t line = 0;
    while (line < dump.size()) {
        size_t end = dump.find('\n', line);
        if (end == std::string::npos) end = dump.size();
        std::string text = dump.substr(line, end - line);
        line = end + 1;
        if (const size_t comment = text.find("//"); comment != std::string::npos) text.resize(comment);
        size_t p = 0;
        while (p < text.size()) {
            if (std::isspace(static_cast<unsigned char>(text[p]))) {
                ++p;
                continue;
            }
            size_t q = p;
            while (q < text.size() && !std::isspace(static_cast<unsigned char>(text[q]))) ++q;
            const std::string word = text.substr(p, q - p);
            p = q;
            const size_t star = word.find('*');
            const std::string hex = word.substr(0, star);
            EXPECT_EQ(hex.size(), 2u) << "not a byte: " << word;
            const char byte = static_cast<char>(std::stoi(hex, nullptr, 16));
            const size_t count = star == std::string::npos ? 1 : std::stoul(word.substr(star + 1));
            bytes.append(count, byte);
        }
    }
    return bytes;
}

inline std::string Bytes(const Example& e) { return e.language == "hex" ? HexBytes(e.body) : e.body; }

// The examples of docs/<page>, in page order.
inline std::vector<Example> PageExamples(const std::string& page) {
    const std::string text = test::ReadFile(std::string(KESTRUNE_SOURCE_DIR) + "/docs/" + page);
    EXPECT_FALSE(text.empty()) << "docs/" << page;
    return ReadExamples(text);
}

inline const Example* Find(const std::vector<Example>& examples, const std::string& path) {
    for (const Example& e : examples)
        if (e.path == path) return &e;
    return nullptr;
}

}  // namespace docpage
