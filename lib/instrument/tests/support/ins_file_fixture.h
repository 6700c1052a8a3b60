// What the instrument file's tests share, and the instrument core's tests with them: a scratch
// folder and a picture of one colour.
#pragma once

#include <string>

#include "imaging/picture/dib.h"

// A folder of its own under the temporary directory, removed with its files at the end.
class InsScratch {
public:
    InsScratch();
    ~InsScratch();
    InsScratch(const InsScratch&) = delete;
    InsScratch& operator=(const InsScratch&) = delete;
    std::string file(const std::string& name) const { return dir_ + "/" + name; }
    const std::string& dir() const { return dir_; }

private:
    std::string dir_;
};

// A 24-bit picture of one colour.
DibImage ins_test_picture(int width, int height, ColorRef colour);
