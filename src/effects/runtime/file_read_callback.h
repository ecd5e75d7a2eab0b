#pragma once
// An engine file as the XML reader's input: reads and the size are those of the file, which
// the callback holds until it is destroyed.
#include <IReadFile.h>
#include <irrXML.h>

namespace gv {

class CGvFileReadCallBack final : public irr::io::IFileReadCallBack {
 public:
  explicit CGvFileReadCallBack(irr::io::IReadFile* file) : file_(file) {
    if (file_) file_->grab();
  }
  ~CGvFileReadCallBack() override {
    if (file_) file_->drop();
  }
  CGvFileReadCallBack(const CGvFileReadCallBack&) = delete;
  CGvFileReadCallBack& operator=(const CGvFileReadCallBack&) = delete;

  int read(void* buffer, int sizeToRead) override {
    return file_ && sizeToRead > 0 ? file_->read(buffer, static_cast<irr::u32>(sizeToRead)) : 0;
  }
  long getSize() const override { return file_ ? file_->getSize() : 0; }

 private:
  irr::io::IReadFile* file_;
};

}  // namespace gv
