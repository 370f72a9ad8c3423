/* The archivers' codecs: pure decoders and encoders over byte sources and sinks, shared by the
 * LHA, ARJ and ARC stand-ins and fuzzed natively. No Windows here.
 *
 * A decoder reads exactly the entry's packed bytes (a bounded window of a byte_source) and
 * writes at most the entry's original size into a sink. It never trusts the stream: a code
 * table that is not a complete prefix code, a length or distance that does not fit, or packed
 * data that ends before the original size is produced gives codec_damaged; the caller checks
 * the CRC of what was written and never keeps a damaged entry as good. */
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "archiver/ops/readers/readers.h"   /* byte_source, the header readers */

/* Where decoded (or encoded) bytes go. put returns false when they cannot be written. */
class byte_sink {
public:
    virtual ~byte_sink() {}
    virtual bool put(const unsigned char *data, size_t n) = 0;
};

enum codec_status {
    codec_ok,
    codec_damaged,         /* the packed data does not decode to the original size */
    codec_write_failed,    /* the sink refused bytes */
    codec_unknown_method,  /* a method this build does not decode */
};

/* The methods of the three formats. */
enum codec_method {
    method_stored,      /* -lh0-, -lz4-, ARJ 0, ARC 1 and 2 */
    method_lh1,         /* LHarc 1: adaptive Huffman, 4 KB window */
    method_lh4,         /* static Huffman blocks, 4 KB window */
    method_lh5,         /* 8 KB */
    method_lh6,         /* 32 KB */
    method_lh7,         /* 64 KB */
    method_lzs,         /* LArc: 2 KB window, bit flags */
    method_lz5,         /* LArc: 4 KB window, byte flags */
    method_arj,         /* ARJ 1-3: static Huffman blocks as -lh7- with a 26 KB window */
    method_arj_fast,    /* ARJ 4: unary-coded lengths and distances */
    method_arc_packed,  /* ARC 3: run-length (0x90) */
    method_arc_squeezed,/* ARC 4: run-length, then Huffman */
    method_arc_crunched_old,  /* ARC 5: 12-bit LZW, old hash, no run-length */
    method_arc_crunched_rle,  /* ARC 6: the same after run-length */
    method_arc_crunched,      /* ARC 7: new hash after run-length */
    method_arc_crunched_dyn,  /* ARC 8: dynamic LZW 9-12 bits after run-length */
    method_arc_squashed,      /* ARC 9: dynamic LZW 9-13 bits */
    method_deflate,           /* zip 8: raw deflate (the zip self-extractors) */
    method_none,
};

/* The method of an LZH method field ("-lh5-"), ARJ method number, ARC header type. */
codec_method lzh_method_of(const char *field);
codec_method arj_method_of(unsigned method);
codec_method arc_method_of(unsigned header_type);
/* Zip's method number (0 stored, 8 deflate); method_none for the others. */
codec_method zip_method_of(unsigned method);

/* Decodes one entry: `packed` bytes at `offset` of src into `original` bytes for out. */
codec_status decode_entry(codec_method method, byte_source &src, uint64_t offset, uint64_t packed, uint64_t original,
                          byte_sink &out);

/* Encodes `original` bytes read from src at offset with the static Huffman method (method_lh5
 * or method_arj) into out; *packed gets the count written. codec_damaged when the source gave
 * fewer bytes than `original` (it changed under us). */
codec_status encode_entry(codec_method method, byte_source &src, uint64_t offset, uint64_t original, byte_sink &out,
                          uint64_t *packed /* OUT */);

/* CRC-16 of LZH and ARC (reflected 0xA001, from 0) and CRC-32 of ARJ, continued from `crc`. */
uint16_t crc16_update(uint16_t crc, const unsigned char *p, size_t n);
uint32_t crc32_update(uint32_t crc, const unsigned char *p, size_t n);   /* start 0xFFFFFFFF, finish ~ */

/* The packed data of a garbled ARJ entry read plain: from `start` on, each byte XORed with the
 * password's byte (repeating from the entry's first byte) plus the entry's modifier (its basic
 * header's byte 7), ARJ's garble of encryption versions 0 and 1. */
class garbled_source : public byte_source {
public:
    garbled_source(byte_source &src, uint64_t start, const std::string &password, unsigned char modifier)
        : m_src(src), m_start(start), m_password(password), m_modifier(modifier)
    {
    }
    uint64_t size() const override { return m_src.size(); }
    int64_t read_at(uint64_t offset, void *buf, size_t n) override;

private:
    byte_source &m_src;
    uint64_t m_start;
    std::string m_password;
    unsigned char m_modifier;
};

/* A sink that passes bytes on and keeps the CRCs asked for (both unless told) and the count. */
class checking_sink : public byte_sink {
public:
    enum crcs { both, crc16_only, crc32_only };
    explicit checking_sink(byte_sink *next, crcs kept = both) : m_next(next), m_kept(kept) {}
    bool put(const unsigned char *data, size_t n) override;
    uint16_t crc16() const { return m_crc16; }
    uint32_t crc32() const { return m_crc32 ^ 0xFFFFFFFFu; }
    uint64_t count() const { return m_count; }

private:
    byte_sink *m_next;
    crcs m_kept;
    uint16_t m_crc16 = 0;
    uint32_t m_crc32 = 0xFFFFFFFFu;
    uint64_t m_count = 0;
};
