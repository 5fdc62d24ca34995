// SPDX-License-Identifier: MIT
#include "quillantra/manifest/manifest.h"

#include <gtest/gtest.h>

namespace quillantra {
namespace {

using Selection = Manifest::Input::Selection;
using Output = Manifest::Output;

// Checks the value types behind a manifest without any JSON: the raw texts of the enums and the
// equality of Manifest and Output. makeManifest builds a sample whose last four arguments can be
// replaced, so comparing a changed sample with the default one shows whether that single
// difference counts. Names, versions and date are the same in every sample.
Manifest makeManifest(std::vector<Manifest::Author> authors = {{"Ann"}, {"Bo"}},
                      Manifest::Input input = {{Selection::selected, Selection::all}, {}},
                      Output output = {Output::New{}, FileChangeCompletion::notify, std::nullopt},
                      std::vector<std::string> dependencies = {"a", "b"}) {
  return Manifest("plugin", "Title", "Description", Version(1, 2, 3), Date(std::chrono::seconds(0)),
                  Version(2, 0, 0), std::move(authors), std::move(input), std::move(output),
                  std::move(dependencies));
}

TEST(Manifest, RawTextsAreExactAndCaseSensitive) {
  EXPECT_EQ(selectionFromRawValue("all"), Selection::all);
  EXPECT_EQ(selectionFromRawValue("selected"), Selection::selected);
  for (std::string_view bad : {"", "All", " all", "all ", "SELECTED"}) {
    EXPECT_FALSE(selectionFromRawValue(bad).has_value()) << bad;
  }
  EXPECT_EQ(fileChangeCompletionFromRawValue("showFileInNewWindow"),
            FileChangeCompletion::showFileInNewWindow);
  EXPECT_FALSE(fileChangeCompletionFromRawValue("showfile").has_value());
  EXPECT_EQ(defaultFileChangeCompletion, FileChangeCompletion::showFile);
  // Each completion must survive the way to its raw text and back; a new enumerator has to be
  // added to this list to be covered.
  for (auto c : {FileChangeCompletion::notify, FileChangeCompletion::showFile,
                 FileChangeCompletion::showFileInNewTab, FileChangeCompletion::showFileInNewWindow}) {
    EXPECT_EQ(fileChangeCompletionFromRawValue(rawValue(c)), c);
  }
}

TEST(Manifest, EqualityIsFieldByFieldWithOrderedListsAndUnorderedSets) {
  EXPECT_EQ(makeManifest(), makeManifest());
  EXPECT_NE(makeManifest({{"Bo"}, {"Ann"}}), makeManifest());
  // Dependencies are the last parameter, so the defaults before them must be repeated. They have
  // to stay equal to those of makeManifest, or the manifests would differ for another reason than
  // the swapped "b" and "a".
  EXPECT_NE(makeManifest({{"Ann"}, {"Bo"}}, {{Selection::selected, Selection::all}, {}},
                         {Output::New{}, FileChangeCompletion::notify, std::nullopt}, {"b", "a"}),
            makeManifest());
  EXPECT_EQ(makeManifest({{"Ann"}, {"Bo"}}, {{Selection::all, Selection::selected}, {}}),
            makeManifest());
}

TEST(Manifest, OutputsCompareByFileTextAndCompletion) {
  const auto change = [](const char* name) {
    return Output(Output::Change{*Filename::from(name)}, defaultFileChangeCompletion, std::nullopt);
  };
  EXPECT_NE(change("a"), change("b"));
  EXPECT_EQ(change("a"), change("a"));
  // Each pair from here on differs in one part only: the file, then the text, then the completion.
  EXPECT_NE(Output(Output::New{}, defaultFileChangeCompletion, std::nullopt),
            Output(std::nullopt, defaultFileChangeCompletion, std::nullopt));
  EXPECT_NE(Output(std::nullopt, defaultFileChangeCompletion, Output::Text::insert),
            Output(std::nullopt, defaultFileChangeCompletion, std::nullopt));
  EXPECT_NE(Output(std::nullopt, FileChangeCompletion::notify, std::nullopt),
            Output(std::nullopt, defaultFileChangeCompletion, std::nullopt));
}

}  // namespace
}  // namespace quillantra
