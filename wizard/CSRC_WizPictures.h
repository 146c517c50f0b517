// The wizard's pictures: JPEG files beside the program (buttons, titles, the hand and elbow pictures and
// the logo), decoded with libjpeg.
#pragma once

#include <QImage>

#include <string>

// The picture of a JPEG file; a null image when the file cannot be read or is not a JPEG picture.
QImage LoadJpegImage(const std::string& path);
// A picture of the program folder by its file name ("WizNext.jpg"); a null image when it is missing.
QImage LoadWizPicture(const char* fileName);
