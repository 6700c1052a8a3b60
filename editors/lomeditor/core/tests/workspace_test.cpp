/*
 * Checks that window entries are written as lines of text and read back in reverse order, with
 * paths shortened to bare names only for documents directly in the workspace folder.
 */
#include "lomeditor/core/workspace.h"

#include <gtest/gtest.h>

TEST(Workspace, FormatStoresBareNamesInsideItsFolder)
{
    std::vector<WorkspaceEntry> e{{1, 0, 0, 400, 300, "/p/ws/a.lmc"},
                                  {3, 10, 20, 410, 320, "/p/other/b c.lmc"},
                                  {2, -5, 0, 100, 100, "/p/ws/sub/c.lmi"}};
    // /p/ws/sub is a different folder from /p/ws, so the third entry keeps its full path.
    EXPECT_EQ(ws_format(e, "/p/ws"), "1,0,0,400,300,\"a.lmc\"\r\n"
                                     "3,10,20,410,320,\"/p/other/b c.lmc\"\r\n"
                                     "2,-5,0,100,100,\"/p/ws/sub/c.lmi\"\r\n");
    // Folders compare with case.
    EXPECT_EQ(ws_format({{1, 0, 0, 1, 1, "/p/WS/a.lmc"}}, "/p/ws/"),
              "1,0,0,1,1,\"/p/WS/a.lmc\"\r\n");
}

TEST(Workspace, ParseTakesTheLastLineFirst)
{
    std::string bytes = "1,0,0,400,300,\"a.lmc\"\r\n"
                        "no numbers,\"x.lmc\"\r\n"
                        "1,2,3,4,5 no quote\r\n"
                        "3,10,20,410,320,\"/p/other/b c.lmc\"\n"
                        "2,-5,0,100,100,\"c.lmi\"";
    // Two of the five lines drop out: one has no numbers, the other no quote and no comma after
    // its fifth number. The last line needs no line end, and a bare LF serves as well as CR LF.
    std::vector<WorkspaceEntry> e = ws_parse(bytes, "/p/ws");
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[0], (WorkspaceEntry{2, -5, 0, 100, 100, "/p/ws/c.lmi"}));
    EXPECT_EQ(e[1], (WorkspaceEntry{3, 10, 20, 410, 320, "/p/other/b c.lmc"}));
    EXPECT_EQ(e[2], (WorkspaceEntry{1, 0, 0, 400, 300, "/p/ws/a.lmc"}));
    EXPECT_TRUE(ws_parse("", "/p").empty());
    EXPECT_TRUE(ws_parse("\r\n\r\n\"\"", "/p").empty());
    // What is written reads back, in reverse.
    std::vector<WorkspaceEntry> w{{1, 0, 0, 4, 3, "/p/ws/a.lmc"}, {1, 1, 1, 5, 5, "/q/b.lmc"}};
    std::vector<WorkspaceEntry> back = ws_parse(ws_format(w, "/p/ws"), "/p/ws");
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0], w[1]);
    EXPECT_EQ(back[1], w[0]);
}
