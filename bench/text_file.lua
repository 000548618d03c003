local file = io.open("orders.txt", "w")
for i = 1, 300000 do
    file:write(i .. ";customer " .. (i % 1000) .. ";" .. (i % 97), "\n")
end
file:close()

local total = 0
for entry in io.lines("orders.txt") do
    total = total + tonumber(entry:sub(entry:find(";", entry:find(";", 1, true) + 1, true) + 1))
end
os.remove("orders.txt")
print(total)
