// Writes the packet decoder's seed corpus: real packets of every kind, made by the encoder, one file
// each, into the directory named on the command line.

#include "wirepacket.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

// Encodes each of the seven listed packets with EncodePacket and writes its bytes, opened in
// binary mode, to a file named after the seed inside the one directory argument. Each datagram
// payload is the sender name, a backslash and a body, with a zero byte appended. The exit status
// is 2 when the argument count is wrong, and 1 at the first seed that fails to encode or write,
// which leaves the later seeds unwritten. It is 0 once every file is written.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <directory>\n", argv[0]);
        return 2;
    }
    const std::string directory = argv[1];
    struct Seed {
        const char* file;
        WirePacket packet;
    };
    const std::vector<Seed> seeds = {
        {"query", {PacketKind::Datagram, "WORKGROUP", "*", "SYS", std::string("PC1\\?Cond", 9) + '\0'}},
        {"answer", {PacketKind::Datagram, "WORKGROUP", "PC1", "SYS", std::string("PC2\\!Host") + '\0'}},
        {"join", {PacketKind::Datagram, "WORKGROUP", "*", "HOST", std::string("PC2\\+PC2") + '\0'}},
        {"text",
            {PacketKind::Datagram, "WORKGROUP", "HOST", "HOST",
                std::string("PC2\\TPC2\\hello\r\nbye\r\n") + '\0'}},
        {"draw",
            {PacketKind::Datagram, "WORKGROUP", "HOST", "HOST",
                std::string("PC2\\D:2:2:255:10:20:100:80") + '\0'}},
        {"browse-query", {PacketKind::BrowseQuery, "WORKGROUP", "*", "", ""}},
        {"browse-answer", {PacketKind::BrowseAnswer, "WORKGROUP", "PC1", "", "PC2"}},
    };
    for (const Seed& seed : seeds) {
        std::string bytes;
        if (!EncodePacket(seed.packet, &bytes)) {
            std::fprintf(stderr, "seed %s does not encode\n", seed.file);
            return 1;
        }
        std::ofstream out(directory + "/" + seed.file, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            std::fprintf(stderr, "cannot write %s/%s\n", directory.c_str(), seed.file);
            return 1;
        }
    }
    return 0;
}
