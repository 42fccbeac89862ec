// Proves the embedded database stack end to end: create a database in a temp
// folder, write and read typed values through parameters, and back it up and
// restore it through the services API, all in this process.
#include <firebird/Interface.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace fs = std::filesystem;
using namespace Firebird;

namespace {

// Firebird's character set ID for UTF8, used to force the text parameter to UTF8.
constexpr int kCharsetUtf8 = 4;

class FirebirdSmoke : public ::testing::Test {
 protected:
  // The dispatcher is a reference-counted provider that TearDown releases. The master and util
  // interfaces are not released.
  void SetUp() override {
    // The test main points FIREBIRD_LOCK into the build tree before any client call.
    ASSERT_NE(std::getenv("FIREBIRD_LOCK"), nullptr);
    master_ = fb_get_master_interface();
    util_ = master_->getUtilInterface();
    provider_ = master_->getDispatcher();
  }
  void TearDown() override {
    if (provider_) provider_->release();
  }

  // Formats a Firebird status into at most 1024 characters, for the failure message.
  std::string describe(const FbException& e) {
    char buf[1024];
    util_->formatStatus(buf, sizeof buf, e.getStatus());
    return buf;
  }

  // Builds the attach or create parameters: user SYSDBA, a UTF8 connection charset and
  // Providers=Engine12, which uses the in-process engine. Creating a database adds page size 4096
  // and SQL dialect 3. The bytes are copied out before dispose, because the buffer belongs to the
  // builder.
  std::vector<unsigned char> dpb(ThrowStatusWrapper& st, bool create) {
    IXpbBuilder* b = util_->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0);
    b->insertString(&st, isc_dpb_user_name, "SYSDBA");
    b->insertString(&st, isc_dpb_lc_ctype, "UTF8");
    b->insertString(&st, isc_dpb_config, "Providers=Engine12");
    if (create) {
      b->insertInt(&st, isc_dpb_page_size, 4096);
      b->insertInt(&st, isc_dpb_sql_dialect, 3);
    }
    std::vector<unsigned char> out(b->getBuffer(&st), b->getBuffer(&st) + b->getBufferLength(&st));
    b->dispose();
    return out;
  }

  // Runs one service action to its end and returns its output lines.
  std::string runService(ThrowStatusWrapper& st, IXpbBuilder* start) {
    // The service attachment uses the same user and provider settings as the database attachment.
    IXpbBuilder* attach = util_->getXpbBuilder(&st, IXpbBuilder::SPB_ATTACH, nullptr, 0);
    attach->insertString(&st, isc_spb_user_name, "SYSDBA");
    attach->insertString(&st, isc_spb_config, "Providers=Engine12");
    IService* svc = provider_->attachServiceManager(&st, "service_mgr", attach->getBufferLength(&st),
                                                    attach->getBuffer(&st));
    attach->dispose();
    svc->start(&st, start->getBufferLength(&st), start->getBuffer(&st));
    std::string log;
    const unsigned char request[] = {isc_info_svc_line};
    unsigned char answer[16 * 1024];
    // The guard caps the loop at 100000 queries, so a service that never reports an empty line
    // cannot hang the test.
    for (int guard = 0; guard < 100000; ++guard) {
      svc->query(&st, 0, nullptr, sizeof request, request, sizeof answer, answer);
      // The answer is a tag, a 2-byte little-endian length and the text; an
      // empty line means the action has finished.
      if (answer[0] != isc_info_svc_line) break;
      const unsigned len = answer[1] | (answer[2] << 8);
      // A length that would run past the answer buffer also stops the loop, so no bytes are read
      // beyond it.
      if (len == 0 || len > sizeof answer - 3) break;
      log.append(reinterpret_cast<const char*>(answer + 3), len);
      log += '\n';
    }
    svc->detach(&st);
    return log;
  }

  IMaster* master_ = nullptr;
  IUtil* util_ = nullptr;
  IProvider* provider_ = nullptr;
};

TEST_F(FirebirdSmoke, CreateWriteReadBackupRestore) {
#if defined(__SANITIZE_THREAD__)
  // The engine holds more nested locks than the thread checker can track and
  // stops it with an internal check; this test has no threads of its own.
  GTEST_SKIP() << "embedded engine not checkable under ThreadSanitizer";
#endif
  zk::test::TempDir dir;
  const std::string db = (dir.path() / "smoke.fdb").string();
  const std::string fbk = (dir.path() / "smoke.fbk").string();
  const std::string restored = (dir.path() / "restored.fdb").string();
  // A value near the bottom of the int64 range checks that all 64 bits survive.
  const int64_t bigValue = -9000000000123456789LL;
  const std::string text =
      "Gr\xC3\xBC\xC3\x9F"
      "e \xE2\x82\xAC \xE6\x97\xA5";  // "Grüße € 日"
  // 150000 bytes need several segments of at most 65535 bytes. The pattern i*31 + (i>>9) makes the
  // bytes vary, so a misplaced segment would show.
  std::vector<unsigned char> blob(150000);
  for (size_t i = 0; i < blob.size(); ++i) blob[i] = static_cast<unsigned char>(i * 31 + (i >> 9));

  ThrowStatusWrapper st(master_->getStatus());
  try {
    const auto createDpb = dpb(st, true);
    IAttachment* att =
        provider_->createDatabase(&st, db.c_str(), static_cast<unsigned>(createDpb.size()), createDpb.data());
    ITransaction* tra = att->startTransaction(&st, 0, nullptr);
    att->execute(
        &st, tra, 0,
        "CREATE TABLE SMOKE (ID BIGINT NOT NULL, NAME VARCHAR(40) CHARACTER SET UTF8, DATA BLOB SUB_TYPE 0)",
        3, nullptr, nullptr, nullptr, nullptr);
    tra->commit(&st);

    // Parameterised insert with the types forced to what we send.
    tra = att->startTransaction(&st, 0, nullptr);
    IStatement* ins = att->prepare(&st, tra, 0, "INSERT INTO SMOKE (ID, NAME, DATA) VALUES (?, ?, ?)", 3, 0);
    IMessageMetadata* in = ins->getInputMetadata(&st);
    IMetadataBuilder* mb = in->getBuilder(&st);
    in->release();
    // Adding 1 to an SQL type marks the parameter nullable. The VARYING length of 160 bytes leaves
    // room for 40 UTF8 characters of up to 4 bytes each.
    mb->setType(&st, 0, SQL_INT64 + 1);
    mb->setScale(&st, 0, 0);
    mb->setType(&st, 1, SQL_VARYING + 1);
    mb->setCharSet(&st, 1, kCharsetUtf8);
    mb->setLength(&st, 1, 160);
    mb->setType(&st, 2, SQL_BLOB + 1);
    IMessageMetadata* meta = mb->getMetadata(&st);
    mb->release();
    // The message is zero-filled, so every null indicator reads 0, which means not null.
    std::vector<unsigned char> msg(meta->getMessageLength(&st), 0);
    std::memcpy(&msg[meta->getOffset(&st, 0)], &bigValue, 8);
    const uint16_t textLen = static_cast<uint16_t>(text.size());
    // A VARYING value is a 2-byte length followed by the text bytes.
    std::memcpy(&msg[meta->getOffset(&st, 1)], &textLen, 2);
    std::memcpy(&msg[meta->getOffset(&st, 1) + 2], text.data(), text.size());
    ISC_QUAD blobId{};
    IBlob* b = att->createBlob(&st, tra, &blobId, 0, nullptr);
    // The blob is written in chunks of at most 65535 bytes, here 65535, 65535 and 18930.
    for (size_t pos = 0; pos < blob.size(); pos += 65535) {
      const unsigned n = static_cast<unsigned>(std::min<size_t>(65535, blob.size() - pos));
      b->putSegment(&st, n, blob.data() + pos);
    }
    b->close(&st);
    // The blob is closed first, and only then is its ID placed in the message.
    std::memcpy(&msg[meta->getOffset(&st, 2)], &blobId, sizeof blobId);
    ins->execute(&st, tra, meta, msg.data(), nullptr, nullptr);
    meta->release();
    ins->free(&st);
    tra->commit(&st);

    // Backup and restore through the services API while the database is attached.
    IXpbBuilder* backup = util_->getXpbBuilder(&st, IXpbBuilder::SPB_START, nullptr, 0);
    // The backup runs while the original database is still attached, then the attachment is
    // dropped.
    backup->insertTag(&st, isc_action_svc_backup);
    backup->insertString(&st, isc_spb_dbname, db.c_str());
    backup->insertString(&st, isc_spb_bkp_file, fbk.c_str());
    runService(st, backup);
    backup->dispose();
    att->detach(&st);
    ASSERT_TRUE(fs::exists(fbk));
    // The backup must be larger than the blob alone, showing the blob data went into it.
    EXPECT_GT(fs::file_size(fbk), blob.size());

    IXpbBuilder* restore = util_->getXpbBuilder(&st, IXpbBuilder::SPB_START, nullptr, 0);
    restore->insertTag(&st, isc_action_svc_restore);
    restore->insertString(&st, isc_spb_bkp_file, fbk.c_str());
    restore->insertString(&st, isc_spb_dbname, restored.c_str());
    // isc_spb_res_create asks the restore to create the new database file.
    restore->insertInt(&st, isc_spb_options, isc_spb_res_create);
    runService(st, restore);
    restore->dispose();
    ASSERT_TRUE(fs::exists(restored));

    // Read everything back from the restored copy, by the types the server reports.
    const auto openDpb = dpb(st, false);
    att = provider_->attachDatabase(&st, restored.c_str(), static_cast<unsigned>(openDpb.size()),
                                    openDpb.data());
    tra = att->startTransaction(&st, 0, nullptr);
    // The subquery count shows the restored table holds exactly the one inserted row.
    IStatement* sel =
        att->prepare(&st, tra, 0, "SELECT ID, NAME, DATA, (SELECT COUNT(*) FROM SMOKE) FROM SMOKE", 3,
                     IStatement::PREPARE_PREFETCH_METADATA);
    IMessageMetadata* out = sel->getOutputMetadata(&st);
    // Masking with ~1 clears the nullable bit before comparing types.
    ASSERT_EQ(out->getType(&st, 0) & ~1u, static_cast<unsigned>(SQL_INT64));
    ASSERT_EQ(out->getType(&st, 1) & ~1u, static_cast<unsigned>(SQL_VARYING));
    ASSERT_EQ(out->getType(&st, 2) & ~1u, static_cast<unsigned>(SQL_BLOB));
    ASSERT_EQ(out->getType(&st, 3) & ~1u, static_cast<unsigned>(SQL_INT64));  // COUNT(*) is BIGINT
    std::vector<unsigned char> row(out->getMessageLength(&st));
    IResultSet* rs = sel->openCursor(&st, tra, nullptr, nullptr, out, 0);
    ASSERT_EQ(rs->fetchNext(&st, row.data()), +IStatus::RESULT_OK);

    int64_t id = 0, count = 0;
    std::memcpy(&id, &row[out->getOffset(&st, 0)], 8);
    std::memcpy(&count, &row[out->getOffset(&st, 3)], 8);
    EXPECT_EQ(id, bigValue);
    EXPECT_EQ(count, 1);
    uint16_t gotLen = 0;
    std::memcpy(&gotLen, &row[out->getOffset(&st, 1)], 2);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&row[out->getOffset(&st, 1) + 2]), gotLen), text);

    ISC_QUAD readId{};
    std::memcpy(&readId, &row[out->getOffset(&st, 2)], sizeof readId);
    IBlob* rb = att->openBlob(&st, tra, &readId, 0, nullptr);
    std::vector<unsigned char> got;
    unsigned char seg[32768];
    for (;;) {
      unsigned n = 0;
      // RESULT_SEGMENT means only part of a segment fit in the buffer, and RESULT_OK means a whole
      // segment was read. Any other result ends the read.
      const int r = rb->getSegment(&st, sizeof seg, seg, &n);
      if (r != IStatus::RESULT_OK && r != IStatus::RESULT_SEGMENT) break;
      got.insert(got.end(), seg, seg + n);
    }
    rb->close(&st);
    EXPECT_EQ(got, blob);
    // A second fetch must find no row.
    EXPECT_EQ(rs->fetchNext(&st, row.data()), +IStatus::RESULT_NO_DATA);
    rs->close(&st);
    out->release();
    sel->free(&st);
    tra->commit(&st);
    att->detach(&st);
  } catch (const FbException& e) {
    // Any Firebird error from the steps above ends the test with the formatted status text.
    FAIL() << describe(e);
  }
}

}  // namespace
