// Scenarios of a large account for the engine stand-in, made by the test or benchmark that needs
// them: ten thousand folders are a megabyte of scenario, never a committed file. (The tool
// stand-in makes its large photo libraries itself: "generatedAlbums".)
#pragma once

#include <cstdio>
#include <string>

namespace largeaccount {

// The name of top-level folder i: F00000, F00001, ...
inline std::string FolderName(int i)
{
    char szName[16];
    std::snprintf(szName, sizeof(szName), "F%05d", i);
    return szName;
}

// The engine's "GetFolderIdMap" and "GetFolderInfoAsync" replies (JSON members, comma-separated)
// for nFolders top-level folders, each with one folder Sub inside and a 1 MB file in each of the
// two: every top-level folder totals 2 files and 2.00MB.
inline std::string FolderReplies(int nFolders)
{
    std::string strMap;
    std::string strListing;
    for (int i = 0; i < nFolders; ++i) {
        const std::string name = FolderName(i);
        strMap += std::string(i ? ", " : "") + R"("\\:\\)" + name + R"(", "\\)" + name + R"(:\\)" + name + R"(\\Sub")";
        strListing += std::string(i ? "|" : "") + R"(\\:)" + name + R"(:1:0|\\)" + name + R"(:Sub:1:0|\\)" + name +
                      R"(:a.txt:0:1048576|\\)" + name + R"(\\Sub:b.txt:0:1048576)";
    }
    return R"("GetFolderIdMap": {"list": [)" + strMap + R"(]}, "GetFolderInfoAsync": {"result": ")" + strListing + "\"}";
}

}  // namespace largeaccount
