#pragma once
// Tag files: an index on disk of the toolbox's tags, one file per tag in use in the folder
// "Tags" of the user data folder, naming every library module and every component type that
// carries the tag. Nothing reads them back; the tags live in the module files and the
// descriptors.
//
// A file holds, in archive form: the file version (16 bits), the byte 2 and the string
// "tag:" + the tag's name, then the byte 2 and the module's file path for each module that
// carries the tag (in the given order), the byte 1 and the 16-bit type id for each component
// type that does (ascending), and the end byte 0.

#include <string>
#include <vector>

class CGOToolboxItem;

// A library module with its file path (empty when it has no file yet) and its tags.
struct TaggedModule
{
    std::string path;
    std::vector<std::string> tags;
};

// Writes the tag file of every tag that a module or a descriptor carries (empty tags aside)
// and deletes the tag files of tags that none carries any more. Each file is written whole or
// not at all; a file that cannot be written is passed over.
void SaveTagFiles(const std::vector<TaggedModule>& modules);
// The same for the module items of the toolbox's list, in list order; component items add
// nothing, their types' descriptors are read for every type anyway.
void SaveTagFiles(const std::vector<CGOToolboxItem*>& items);

// The folder of the tag files.
std::string GetTagFilesFolder();
