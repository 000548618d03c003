local parts = {}
for i = 1, 1800 do
    parts[#parts + 1] = "name" .. i .. "=" .. (i * 7) .. ";"
end
local text = table.concat(parts)
local total, tens, found = 0, 0, 0
for round = 1, 200 do
    local start = 1
    total = 0
    local equals = text:find("=", start, true)
    while equals do
        local ending = text:find(";", equals, true)
        local key = text:sub(start, equals - 1)
        total = total + #key + tonumber(text:sub(equals + 1, ending - 1))
        if key:sub(1, 5) == "name1" then tens = tens + 1 end
        if key == "name750" then found = found + 1 end
        start = ending + 1
        equals = text:find("=", start, true)
    end
end
print(" " .. #text .. "  " .. total .. "  " .. tens .. "  " .. found .. " ")
