// What the greeting reads: its six face pictures.
#include "Page.h"

#include "uTexture.h"

std::vector<std::string> page::FilesToFetch()
{
    std::vector<std::string> files;
    for (int face = 1; face <= 6; ++face)
        files.push_back(FacePictureFile(face));
    return files;
}
