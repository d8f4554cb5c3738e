// What the tests of the GTK 3 modules share: the fixtures, a wait on the main loop for an
// event, and the widgets of a checksum tab by name.
#pragma once

#include <gtk/gtk.h>

#include <chrono>
#include <functional>
#include <string>

namespace gtk3test {

// A fresh folder with "download.iso", and SHA256SUMS listing it with `listed` (its own value
// when empty, none at all for "none").
struct Fixture {
    explicit Fixture(const std::string& listed = {});
    ~Fixture();
    std::string folder;
    std::string file;
};

// The SHA-256 value of the fixture file's contents.
std::string fixtureValue();

// Runs the main loop until `done` holds; false when it has not within `limit`.
bool waitFor(const std::function<bool()>& done,
             std::chrono::milliseconds limit = std::chrono::milliseconds(60000));

// The widget named `name` in the tree under `root`; null when there is none.
GtkWidget* findNamed(GtkWidget* root, const char* name);

}  // namespace gtk3test
