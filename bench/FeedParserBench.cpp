/*
 * Compares FeedParser::parse with bare expat on every file in the corpus news folder, and reports
 * both in bytes per second. newsDocuments() reads the folder once, in sorted order. overNews()
 * hands each document to a parse callback and adds up the sizes.
 */
#include "fetch/FeedParser.hpp"

#include <benchmark/benchmark.h>
#include <expat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace korvane;

namespace {

const std::filesystem::path newsFolder = std::filesystem::path(KORVANE_CORPUS_DIR) / "news";

// The real news feeds of the corpus, loaded once.
const std::vector<std::string>& newsDocuments() {
    static const std::vector<std::string> documents = [] {
        std::vector<std::filesystem::path> paths;
        // The error_code overload keeps a missing folder from throwing. The list is then empty,
        // and overNews skips with an error.
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(newsFolder, error)) {
            paths.push_back(entry.path());
        }
        // Sorting fixes the order, since the order of directory iteration is unspecified.
        std::sort(paths.begin(), paths.end());
        std::vector<std::string> out;
        for (const auto& path : paths) {
            // Binary mode keeps the bytes exactly as they are on disk.
            std::ifstream in(path, std::ios::binary);
            std::ostringstream content;
            content << in.rdbuf();
            out.push_back(content.str());
        }
        return out;
    }();
    return documents;
}

// A deleter, so that unique_ptr frees each expat parser when its document is done.
struct ParserFree {
    void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};

// No-op handlers, so the floor pays for expat's tokenising and handler dispatch but no handler
// work.
void XMLCALL ignoreStart(void*, const XML_Char*, const XML_Char**) {}
void XMLCALL ignoreEnd(void*, const XML_Char*) {}
void XMLCALL ignoreText(void*, const XML_Char*, int) {}

// Runs parse over every document per iteration and reports bytes per second.
template <typename Parse>
void overNews(benchmark::State& state, Parse&& parse) {
    const auto& documents = newsDocuments();
    if (documents.empty()) {
        state.SkipWithError(("no corpus documents in " + newsFolder.string()).c_str());
        return;
    }
    // bytes is summed over all iterations, because SetBytesProcessed takes the total for the run.
    int64_t bytes = 0;
    for (auto _ : state) {
        for (const auto& document : documents) {
            parse(document);
            bytes += int64_t(document.size());
        }
    }
    state.SetBytesProcessed(bytes);
}

// The floor: expat alone, with handlers that do nothing.
void BM_ExpatFloor(benchmark::State& state) {
    overNews(state, [](const std::string& document) {
        // A fresh parser for each document. Passing nullptr as the encoding lets expat take it
        // from the document itself.
        const std::unique_ptr<std::remove_pointer_t<XML_Parser>, ParserFree> parser(
            XML_ParserCreate(nullptr));
        XML_SetElementHandler(parser.get(), ignoreStart, ignoreEnd);
        XML_SetCharacterDataHandler(parser.get(), ignoreText);
        // XML_TRUE marks the buffer as the final piece, so expat parses the whole document in one
        // call.
        benchmark::DoNotOptimize(
            XML_Parse(parser.get(), document.data(), int(document.size()), XML_TRUE));
    });
}
BENCHMARK(BM_ExpatFloor)->Unit(benchmark::kMillisecond);

void BM_FeedParserParse(benchmark::State& state) {
    overNews(state, [](const std::string& document) {
        // DoNotOptimize keeps the parsed result from being discarded.
        benchmark::DoNotOptimize(FeedParser::parse(document));
    });
}
BENCHMARK(BM_FeedParserParse)->Unit(benchmark::kMillisecond);

} // namespace
