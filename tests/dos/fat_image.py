"""A full 360 KB floppy image for the DOS tests, built by hand: a FAT12 file
system whose every cluster belongs to one file, FILL.BIN, so that not one
more byte fits on it."""
import struct

SECTOR = 512
SECTORS = 720
SECTORS_PER_CLUSTER = 2
RESERVED = 1
FATS = 2
SECTORS_PER_FAT = 2
ROOT_ENTRIES = 112
ROOT_SECTORS = ROOT_ENTRIES * 32 // SECTOR
DATA_SECTORS = SECTORS - RESERVED - FATS * SECTORS_PER_FAT - ROOT_SECTORS
CLUSTERS = DATA_SECTORS // SECTORS_PER_CLUSTER
MEDIA = 0xFD


def boot_sector():
    sector = bytearray(SECTOR)
    sector[0:3] = b"\xeb\x3c\x90"
    sector[3:11] = b"ZORVTEST"
    struct.pack_into("<HBHBHHBHHHLL", sector, 11, SECTOR, SECTORS_PER_CLUSTER, RESERVED, FATS,
                     ROOT_ENTRIES, SECTORS, MEDIA, SECTORS_PER_FAT, 9, 2, 0, 0)
    sector[510:512] = b"\x55\xaa"
    return bytes(sector)


def fat():
    """Entries 0 and 1 hold the media byte; clusters 2 on are one chain, the
    last marked as its end. Two 12-bit entries share three bytes (their
    count, CLUSTERS + 2, is even)."""
    entries = [0xF00 | MEDIA, 0xFFF] + [n + 1 for n in range(2, CLUSTERS + 1)] + [0xFFF]
    table = bytearray(SECTORS_PER_FAT * SECTOR)
    for i in range(0, len(entries), 2):
        pair = entries[i] | entries[i + 1] << 12
        table[i * 3 // 2:i * 3 // 2 + 3] = pair.to_bytes(3, "little")
    return bytes(table)


def root_directory():
    root = bytearray(ROOT_SECTORS * SECTOR)
    size = CLUSTERS * SECTORS_PER_CLUSTER * SECTOR
    root[0:32] = struct.pack("<8s3sB10sHHHL", b"FILL    ", b"BIN", 0x20, bytes(10), 0, 0x2067, 2, size)
    return bytes(root)


def full_floppy():
    image = boot_sector() + fat() + fat() + root_directory()
    return image + bytes(SECTORS * SECTOR - len(image))
