// The end of a compile without errors, the same steps for every compiler; what differs
// between them (the image layout, the upload file's form and records, the memory's name,
// the overview's lines, the simulator message, the programmer) is data of the profile.
//
// The files: the image is finished with the profile's layout ("<overflow_msg>" when it does
// not fit), then "Write <memory> Object-File <path>" and the object file (-o, OBJECTFILE),
// then "Write <memory> Upload File <path>" and the upload file, every message on every
// channel. A file that cannot be written is a counted error; the upload file is still
// written after a failed object file.
//
// What follows the files: the memory overview ("<memory> Memory overview:", the profile's
// lines, the rule and the sum, the profile's notes), the simulator hand-off and programming.
//
// A profile without an image layout writes nothing and both steps do nothing.
//
// Typical use (the driver does this):
//   if (output_tail_files(ctx) && ctx.error_count == 0)
//       ok = output_tail_after(ctx);
#pragma once

#include <string>
#include <vector>

struct CompileContext;

// Finishes the image into ctx.finished, writes the object and upload files (ctx.upload
// holds the upload file as written). False when the image did not fit or a file was not
// written (counted errors).
bool output_tail_files(CompileContext& ctx);

// The memory overview of the finished image, line by line.
std::vector<std::string> output_tail_overview(CompileContext& ctx);

// Reports the overview, hands the upload file to a simulator and programs the module. False
// when the hand-off or programming failed (no error is counted).
bool output_tail_after(CompileContext& ctx);
