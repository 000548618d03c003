local parts = {}
for i = 1, 1800 do
    parts[#parts + 1] = "name" .. i .. "=" .. (i * 7) .. ";"
end
local text = table.concat(parts)
local total, tens, found = 0, 0, 0
for round = 1, 200 do
    total = 0
    local ending = 0
    local equals = text:find("=", ending + 1, true)
    while equals do
        local start = ending + 1
        ending = text:find(";", equals + 1, true)
        local key = text:sub(start, equals - 1)
        total = total + #key + tonumber(text:sub(equals + 1, ending - 1))
        if key:sub(1, 5) == "name1" then tens = tens + 1 end
        if key == "name750" then found = found + 1 end
        equals = text:find("=", ending + 1, true)
    end
end
print(" " .. #text .. "  " .. total .. "  " .. tens .. "  " .. found .. " ")
