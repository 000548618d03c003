"""Describes a script file as olefile sees it, which shares no code with ours."""
import struct
import sys

import olefile

file = olefile.OleFileIO(sys.argv[1], raise_defects=olefile.DEFECT_INCORRECT)
print(file.root.clsid)
print(sorted("/".join(name).lstrip("\x05") for name in file.listdir()))
if file.exists("Source"):
    print(bytes(byte ^ 0xFF for byte in file.openstream("Source").read()))

standard = file.getproperties("\x05SummaryInformation")
print("order", list(standard)[:4], "revision", standard[9].decode())

# olefile reads only the first section.
summary = file.openstream("\x05SummaryInformation").read()
(section,) = struct.unpack_from("<I", summary, 64)
first_id, offset = struct.unpack_from("<II", summary, section + 8)
print("property %d = 0x%08X" % (first_id, struct.unpack_from("<I", summary, section + offset + 4)[0]))
